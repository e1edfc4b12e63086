// Image handle, copy, property, raw-load and buffer exports.
#include <cstring>
#include <memory>

#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "src/image/pixel_ops.h"

namespace {

// Gives back a lent VARIANT through release on every path.
template <typename Release>
struct LentVariant {
  VARIANT v;
  Release release;
  // VariantInit makes the VARIANT empty first, because the destructor runs release even when the
  // image lent nothing. An instance must not be copied, or release would run once for each copy.
  explicit LentVariant(Release r) : release(r) { VariantInit(&v); }
  ~LentVariant() { release(&v); }
};

// The property getters: 0 for an image without a header.
template <typename Read>
uint32_t GetProperty(HandleRecord* h, uint32_t* out, Read read) {
  // Shared body of the width, height and bit count getters. The value is written only after both
  // checks pass, so a failed call leaves the caller's variable as it was.
  return GuardImageExport([&]() -> uint32_t {
    if (out == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    *out = static_cast<uint32_t>(read(*ImageOf(h)));
    return StatusOk;
  });
}

// Either side below 1 makes an image empty; the buffer exports then answer StatusNoSize before
// asking for pixels.
bool IsEmptyImage(const CDibImage& image) { return image.GetWidth() < 1 || image.GetHeight() < 1; }

}  // namespace

extern "C" {

ORV_API uint32_t ORV_CALL OrvCreateImageHandle(HandleRecord** out) {
  return GuardImageExport([&]() -> uint32_t {
    if (out == nullptr) return StatusBadArgument;
    auto image = std::make_unique<CDibImage>();
    // NewHandleRecord can throw, so the unique_ptr keeps ownership during the call. It lets go
    // only when the record holds the pointer; releasing earlier would leak the image on an
    // exception.
    HandleRecord* h = NewHandleRecord(HandleFamily::Image, image.get());
    image.release();
    *out = h;
    return StatusOk;
  });
}

ORV_API uint32_t ORV_CALL OrvDestroyImageHandle(HandleRecord* h) {
  return GuardImageExport([&]() -> uint32_t {
    if (h == nullptr) return StatusBadArgument;
    // An object is not required, so a record with a NULL object can still be freed. The family
    // check matters all the more here: another family's object must not be deleted as a CDibImage.
    if (const uint32_t s = ValidateHandle(h, HandleFamily::Image, false); IsFailure(s)) return s;
    // The image goes before the record, because the record holds the pointer to it. Deleting NULL
    // does nothing.
    delete ImageOf(h);
    FreeHandleRecord(h);
    return StatusOk;
  });
}

ORV_API uint32_t ORV_CALL OrvCopyImage(HandleRecord* source, HandleRecord* target) {
  return GuardImageExport([&]() -> uint32_t {
    if (const uint32_t s = ValidateImageHandle(source); IsFailure(s)) return s;
    if (const uint32_t s = ValidateImageHandle(target); IsFailure(s)) return s;
    // The copy is made before the old image is deleted. If copying throws, the target keeps its
    // image, and copying a handle onto itself works too.
    auto copy = std::make_unique<CDibImage>(*ImageOf(source));
    delete ImageOf(target);
    SetObject(target, copy.release());
    return StatusOk;
  });
}

ORV_API uint32_t ORV_CALL OrvLoadRaw(HandleRecord* h, const uint8_t* pixels, int32_t width, int32_t height,
                                     int32_t bitCount) {
  return GuardImageExport([&]() -> uint32_t {
    if (pixels == nullptr || width < 1 || height < 1 || bitCount < 1) return StatusBadArgument;
    // Only 8-bit and 24-bit raw pixels are taken; other depths are refused before the handle is
    // validated.
    if (bitCount != 8 && bitCount != 24) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    CDibImage* image = ImageOf(h);
    // Keeps stride times height within int32_t by dividing instead of multiplying. With a stride
    // of 3000 bytes, up to 715827 rows pass. The exception reaches the caller as StatusException
    // through the guard.
    if (bitCount == 24 && height > INT32_MAX / StrideFor(width, 24)) throw std::bad_alloc();
    // Colour pixels come as R, G, B and are stored as B, G, R.
    return image->LoadPixels(pixels, width, height, bitCount, 1, true) != 0 ? StatusOk : StatusStoreFailed;
  });
}

ORV_API uint32_t ORV_CALL OrvGetImageWidth(HandleRecord* h, uint32_t* width) {
  return GetProperty(h, width, [](const CDibImage& image) { return image.GetWidth(); });
}

ORV_API uint32_t ORV_CALL OrvGetImageHeight(HandleRecord* h, uint32_t* height) {
  return GetProperty(h, height, [](const CDibImage& image) { return image.GetHeight(); });
}

ORV_API uint32_t ORV_CALL OrvGetImageBitCount(HandleRecord* h, uint32_t* bitCount) {
  return GetProperty(h, bitCount, [](const CDibImage& image) { return image.GetBitCount(); });
}

ORV_API uint32_t ORV_CALL OrvGetImageBuffer(HandleRecord* h, DataBlob* output) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    CDibImage* image = ImageOf(h);
    if (IsEmptyImage(*image)) return StatusNoSize;
    // Set up before the lock, so that each return below gives the pixels back, including the one
    // taken when the lock fails.
    LentVariant lent([image](VARIANT* v) { image->ReleaseStoreVariant(v); });
    if (image->LockStoreVariant(&lent.v) == 0) return StatusNoSize;
    const int32_t bitCount = image->GetBitCount();
    const int64_t width = image->GetWidth();
    const int64_t height = image->GetHeight();
    // Below 8 bits there is no whole number of bytes per pixel, so the size becomes 0 and the
    // caller gets a zero-length blob with StatusOk.
    const int64_t bytesPerPixel = bitCount < 8 ? 0 : BytesPerPixel(bitCount);
    // Output rows carry no padding: a 24-bit image of 5 x 2 pixels gives 15 bytes a row and 30 in
    // all, whatever the stored stride is.
    const int64_t rowBytes = bytesPerPixel * width;
    const uint32_t r = OrvBlobAllocate(output, static_cast<uint32_t>(rowBytes * height));
    if (IsFailure(r)) return r;
    CopyTopDownRows(output->data, static_cast<const uint8_t*>(lent.v.parray->pvData), static_cast<size_t>(width),
                    static_cast<size_t>(height), static_cast<size_t>(bytesPerPixel));
    return StatusOk;
  });
}

ORV_API uint32_t ORV_CALL OrvGetGrayscaleBuffer(HandleRecord* h, DataBlob* output) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    CDibImage* image = ImageOf(h);
    if (IsEmptyImage(*image)) return StatusNoSize;
    // The gray copy has its own release method, so the two buffer exports must not swap their
    // release calls.
    LentVariant lent([image](VARIANT* v) { image->ReleaseGrayCopy(v); });
    if (image->GetGrayCopy(&lent.v) == 0) return StatusNoSize;
    // The element count of the array's first dimension is used as the byte count, for the blob as
    // well as the copy.
    const uint32_t n = lent.v.parray->rgsabound[0].cElements;
    const uint32_t r = OrvBlobAllocate(output, n);
    if (IsFailure(r)) return r;
    // The copy has to happen while the VARIANT is still lent; its destructor gives the array back
    // on return.
    std::memcpy(output->data, lent.v.parray->pvData, n);
    return StatusOk;
  });
}

}  // extern "C"
