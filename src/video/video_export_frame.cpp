/*
 * Creates a component through IUnknown, has OleRun bring it to the running state, and only then
 * asks for the wanted interface.
 */
#include "src/video/video_export_frame.h"

HRESULT CreateComponentObject(REFCLSID clsid, REFIID iid, void** object) {
  *object = nullptr;
  // Released on every return; the caller's reference comes from QueryInterface.
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IUnknown, unknown.Out());
  if (FAILED(hr)) return hr;
  if (!unknown) return E_POINTER;  // nothing to run: not a missing interface
  hr = OleRun(unknown.Get());
  if (FAILED(hr)) return hr;
  hr = unknown->QueryInterface(iid, object);
  if (FAILED(hr)) {
    *object = nullptr;
    return hr;
  }
  return *object != nullptr ? S_OK : E_NOINTERFACE;
}
