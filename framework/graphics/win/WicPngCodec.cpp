// PNG decoding and encoding on Windows, through the Windows Imaging Component.

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/graphics/PngCodec.h"

namespace plug {
namespace {

// Images larger than this are refused rather than decoded: the editor's own are small.
constexpr UINT kMaxSide = 16384;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <typename T>
struct Releaser {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};
// Takes over the one reference a create call returns and releases it on every way out.
template <typename T>
using ComPtr = std::unique_ptr<T, Releaser<T>>;

// COM for the calling thread for the duration of one call: hosts have usually
// initialised it already, tests and tools may not have.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  // Each successful CoInitializeEx needs its own CoUninitialize, including S_FALSE for a thread
  // already initialised. RPC_E_CHANGED_MODE is a failure code and added nothing to undo.
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  // RPC_E_CHANGED_MODE: already initialised in the other model, which is fine.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// COM must be initialised on the thread, so callers hold a ComScope first. Null on failure.
ComPtr<IWICImagingFactory> Factory() {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory))))
    return nullptr;
  return ComPtr<IWICImagingFactory>(factory);
}

}  // namespace

// The result is assembled in a local buffer and moved into image at the very end, so a failure at
// any step leaves the caller's image as it was.
bool DecodePng(const uint8_t* bytes, size_t size, PixelBuffer* image) {
  // The length is tested before memcmp, which reads eight bytes. The upper limit is there because
  // the stream takes its size as a 32-bit DWORD.
  if (bytes == nullptr || image == nullptr || size < sizeof(kPngSignature) ||
      size > 0xFFFFFFFFu || std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) != 0)
    return false;
  // Declared before the COM pointers, so it is destroyed after them; releasing an object once COM
  // is shut down would be an error.
  ComScope com;
  if (!com.Usable()) return false;
  ComPtr<IWICImagingFactory> factory = Factory();
  if (!factory) return false;

  IWICStream* raw_stream = nullptr;
  if (FAILED(factory->CreateStream(&raw_stream))) return false;
  ComPtr<IWICStream> stream(raw_stream);
  // The stream reads the caller's bytes in place, so they must last until it is released, which
  // happens before this function returns.
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size))))
    return false;

  // The PNG decoder itself, so that nothing but a PNG is accepted.
  IWICBitmapDecoder* raw_decoder = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICPngDecoder, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&raw_decoder))))
    return false;
  ComPtr<IWICBitmapDecoder> decoder(raw_decoder);
  if (FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) return false;

  IWICBitmapFrameDecode* raw_frame = nullptr;
  if (FAILED(decoder->GetFrame(0, &raw_frame))) return false;
  ComPtr<IWICBitmapFrameDecode> frame(raw_frame);
  UINT width = 0;
  UINT height = 0;
  // The side limit also keeps the arithmetic below in range: 16384 * 4 * 16384 is 1073741824,
  // which fits a UINT.
  if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
      width > kMaxSide || height > kMaxSide)
    return false;

  // Straight-alpha BGRA in memory is 0xAARRGGBB in a little-endian word.
  IWICBitmapSource* raw_converted = nullptr;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), &raw_converted)))
    return false;
  ComPtr<IWICBitmapSource> converted(raw_converted);
  PixelBuffer decoded(static_cast<int>(width), static_cast<int>(height), 0);
  const UINT stride = width * 4;
  // A null rectangle means the whole image; rows are packed without padding, just as in the
  // buffer.
  if (FAILED(converted->CopyPixels(nullptr, stride, stride * height,
                                   reinterpret_cast<BYTE*>(decoded.Data()))))
    return false;
  *image = std::move(decoded);
  return true;
}

// Encodes into a growing memory stream and copies the finished file out. The vector is left alone
// until that last copy.
bool EncodePng(const PixelBuffer& image, std::vector<uint8_t>* bytes) {
  if (bytes == nullptr || image.Width() <= 0 || image.Height() <= 0) return false;
  ComScope com;
  if (!com.Usable()) return false;
  ComPtr<IWICImagingFactory> factory = Factory();
  if (!factory) return false;

  IStream* raw_memory = nullptr;
  // TRUE ties the memory block to the stream: it is freed with the last reference, so it is not
  // freed by hand here.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw_memory))) return false;
  ComPtr<IStream> memory(raw_memory);

  IWICBitmapEncoder* raw_encoder = nullptr;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &raw_encoder))) return false;
  ComPtr<IWICBitmapEncoder> encoder(raw_encoder);
  if (FAILED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache))) return false;

  IWICBitmapFrameEncode* raw_frame = nullptr;
  IPropertyBag2* raw_options = nullptr;
  if (FAILED(encoder->CreateNewFrame(&raw_frame, &raw_options))) return false;
  ComPtr<IWICBitmapFrameEncode> frame(raw_frame);
  ComPtr<IPropertyBag2> options(raw_options);
  // The option bag is passed on unchanged, which keeps the encoder's defaults.
  if (FAILED(frame->Initialize(options.get()))) return false;
  const UINT width = static_cast<UINT>(image.Width());
  const UINT height = static_cast<UINT>(image.Height());
  if (FAILED(frame->SetSize(width, height))) return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may answer with the nearest format it supports instead. Anything but BGRA is
  // refused, since the pixels written below would be misread.
  if (FAILED(frame->SetPixelFormat(&format)) ||
      !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
    return false;
  const UINT stride = width * 4;
  // The order matters: pixels first, then the frame's commit, then the encoder's, which completes
  // the file in the stream.
  if (FAILED(frame->WritePixels(height, stride, stride * height,
                                reinterpret_cast<BYTE*>(const_cast<uint32_t*>(image.Data())))) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return false;

  HGLOBAL global = nullptr;
  if (FAILED(GetHGlobalFromStream(memory.get(), &global))) return false;
  STATSTG stat{};
  if (FAILED(memory->Stat(&stat, STATFLAG_NONAME))) return false;
  // The stream's own size is used because the memory block behind it can be larger than the data.
  const size_t length = static_cast<size_t>(stat.cbSize.QuadPart);
  const void* data = GlobalLock(global);
  if (data == nullptr) return false;
  // Copied while the block is locked and the stream still owns it.
  bytes->assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  GlobalUnlock(global);
  return !bytes->empty();
}

bool WritePngFile(const PixelBuffer& image, const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(image, &bytes)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  // A short write is only noted here, so that the file is still closed below.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Buffered data may fail to reach the disk only at closing, so that result counts as well.
  // release() keeps the pointer's deleter from closing the file a second time.
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace plug
