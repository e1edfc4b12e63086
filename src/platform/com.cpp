// The in-process class registry behind CoCreateInstance, OleRun, and the
// UTF-16 to UTF-8 conversion that stands in for the ANSI code page.
#include "src/platform/com.h"

#if !defined(_WIN32)

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Registration {
  DWORD cookie;
  CLSID clsid;
  IUnknown* factory;  // one reference, held until revoked
};

struct ClassRegistry {
  std::mutex lock;
  std::vector<Registration> entries;
  DWORD nextCookie = 1;
};

ClassRegistry& Registry() {
  static ClassRegistry registry;
  return registry;
}

// The factory registered last for clsid, with a reference of its own, or NULL.
IUnknown* FindFactory(REFCLSID clsid) {
  ClassRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it) {
    if (it->clsid == clsid) {
      it->factory->AddRef();
      return it->factory;
    }
  }
  return nullptr;
}

void AppendUtf8(std::vector<char>& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

HRESULT RegisterClassFactory(REFCLSID clsid, IUnknown* factory, DWORD* cookie) {
  if (factory == nullptr || cookie == nullptr) return E_INVALIDARG;
  ClassRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  try {
    r.entries.reserve(r.entries.size() + 1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  factory->AddRef();
  r.entries.push_back(Registration{r.nextCookie, clsid, factory});
  *cookie = r.nextCookie++;
  return S_OK;
}

HRESULT RevokeClassFactory(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
      if (it->cookie == cookie) {
        factory = it->factory;
        r.entries.erase(it);
        break;
      }
    }
  }
  if (factory == nullptr) return E_INVALIDARG;
  factory->Release();  // outside the lock: the factory may revoke or register from its destructor
  return S_OK;
}

extern "C" ORV_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  return RegisterClassFactory(clsid, factory, cookie);
}

extern "C" ORV_API HRESULT CoRevokeClassObject(DWORD cookie) { return RevokeClassFactory(cookie); }

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComPtr<IUnknown> registered;
  *registered.Out() = FindFactory(clsid);
  if (!registered) return REGDB_E_CLASSNOTREG;
  ComPtr<IClassFactory> factory;
  HRESULT hr = registered->QueryInterface(IID_IClassFactory, factory.Out());
  if (FAILED(hr)) return hr;
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(outer, iid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT OleRun(IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  ComPtr<IRunnableObject> runnable;
  if (FAILED(object->QueryInterface(IID_IRunnableObject, runnable.Out())) || !runnable) return S_OK;
  return runnable->Run(nullptr);
}

int WideCharToMultiByte(UINT codePage, DWORD, const OLECHAR* wide, int wideCount, char* out, int outBytes,
                        const char* defaultChar, BOOL* usedDefault) {
  if (codePage != CP_ACP && codePage != CP_UTF8) return 0;
  if (defaultChar != nullptr || usedDefault != nullptr) return 0;  // not allowed for UTF-8
  if (wide == nullptr || wideCount == 0 || wideCount < -1 || outBytes < 0) return 0;
  size_t count = 0;
  if (wideCount == -1) {
    while (wide[count] != 0) ++count;
    ++count;  // the terminating zero is converted too
  } else {
    count = static_cast<size_t>(wideCount);
  }
  std::vector<char> text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(wide[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(text, c);
  }
  if (text.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const int needed = static_cast<int>(text.size());
  if (outBytes == 0) return needed;
  if (out == nullptr || outBytes < needed) return 0;
  std::copy(text.begin(), text.end(), out);
  return needed;
}

#endif  // !_WIN32
