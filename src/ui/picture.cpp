/*
 * Loads a picture from a file or an RCDATA resource. The result holds either one enhanced metafile
 * or a list of premultiplied 32-bit frame bitmaps, each with a delay. Pictures are drawn with
 * alpha blending and resampled in software when the target size differs. GIF, BMP and ICO are
 * decoded through WIC, with GIF frames composed on a logical-screen canvas; WMF and EMF become an
 * enhanced metafile. PictureBox shows one Picture at its parent's scale and steps through the
 * frames with a timer whose interval follows each frame's delay.
 */
#include "ui/picture.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstdint>
#include <cstring>

#include "common/files.h"
#include "common/strings.h"
#include "common/wide.h"
#include "ui/handles.h"

namespace zpk::ui {
namespace {

// COM for the decoders; balanced even when the program already set it up.
class ComScope {
 public:
  // S_FALSE, which means COM was already set up on this thread, still counts as success, so it is
  // balanced by CoUninitialize. A failed call is not undone.
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_;
};

// Accepts 8-, 16- or 32-bit unsigned values. A null reader, a failed query or any other type gives
// the fallback.
UINT QueryUInt(IWICMetadataQueryReader* reader, const wchar_t* name, UINT fallback) {
  if (!reader) return fallback;
  PROPVARIANT v;
  PropVariantInit(&v);
  UINT result = fallback;
  if (SUCCEEDED(reader->GetMetadataByName(name, &v))) {
    if (v.vt == VT_UI1) result = v.bVal;
    if (v.vt == VT_UI2) result = v.uiVal;
    if (v.vt == VT_UI4) result = v.ulVal;
  }
  PropVariantClear(&v);
  return result;
}

// Rows are top-down, and the caller owns the returned HBITMAP. pixels must hold w * h values.
HBITMAP MakeBitmap(int w, int h, const std::vector<DWORD>& pixels) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) std::memcpy(bits, pixels.data(), pixels.size() * 4);
  return bitmap;
}

// A GIF's header claims its logical screen (up to 65535 x 65535) and the
// file its frame count; every frame is kept composed at the screen's size.
// Pictures come from the package, so these bound what one may cost: a
// picture or screen larger than kMaxSide either way is not shown at all; an
// animation whose frames together exceed kMaxPixels (64 MB of 32-bit
// pixels) or kMaxFrames (each frame is a GDI bitmap, and a process has about
// 10,000 GDI objects for all its windows) is shown as its first frame only.
constexpr UINT kMaxSide = 4096;
// 16 Mi pixels of 4 bytes each is 64 MB. For example, 100 frames at 640 x 480 make 30,720,000
// pixels, so only the first frame is kept.
constexpr uint64_t kMaxPixels = 16 * 1024 * 1024;
constexpr UINT kMaxFrames = 1000;

// Taken from the file name alone, so a dot in a folder name is ignored. "Logo.GIF" gives ".gif",
// and a name without a dot gives "".
std::string Extension(const std::string& path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : LowerCaseAscii(name.substr(dot));
}

}  // namespace

Picture::~Picture() { Clear(); }

Picture::Picture(Picture&& other) noexcept { *this = std::move(other); }

// other is left empty. Its frames_ is cleared explicitly so that its later Clear cannot delete the
// moved bitmaps.
Picture& Picture::operator=(Picture&& other) noexcept {
  if (this != &other) {
    Clear();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    frames_ = std::move(other.frames_);
    other.frames_.clear();
    delays_ = std::move(other.delays_);
    metafile_ = std::exchange(other.metafile_, nullptr);
  }
  return *this;
}

// Every load starts here, so a failed load leaves an empty picture.
void Picture::Clear() {
  for (HBITMAP b : frames_) DeleteObject(b);
  frames_.clear();
  delays_.clear();
  if (metafile_) DeleteEnhMetaFile(metafile_);
  metafile_ = nullptr;
  width_ = height_ = 0;
}

// Kind::Gif forces frame-by-frame decoding whatever the extension. Otherwise the extension chooses
// the path, and an unknown extension fails.
bool Picture::LoadFromFile(const std::string& path, Kind kind) {
  Clear();
  if (!FileExists(path)) return false;
  if (kind == Kind::Gif) return LoadDecoded(path, true);
  std::string ext = Extension(path);
  if (ext == ".gif") return LoadDecoded(path, true);
  if (ext == ".bmp" || ext == ".ico") return LoadDecoded(path, false);
  if (ext == ".wmf" || ext == ".emf") return LoadMetafile(path);
  return false;
}

// A resource is always decoded as a single frame, straight from the module's memory.
bool Picture::LoadFromResource(const wchar_t* name) {
  Clear();
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name, reinterpret_cast<LPCWSTR>(RT_RCDATA));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data && LoadDecoded("", false, data, SizeofResource(module, found));
}

bool Picture::LoadDecoded(const std::string& path, bool allFrames, const void* data, DWORD size) {
  ComScope com;
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.Out())))
    return false;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICStream> stream;
  if (data) {
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder)))
      return false;
  } else if (FAILED(factory->CreateDecoderFromFilename(LongPath(path).c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnLoad, &decoder))) {
    return false;
  }
  // A failed GetFrameCount leaves count at 0, and the load fails.
  UINT count = 0;
  decoder->GetFrameCount(&count);
  if (count == 0) return false;
  if (!allFrames) count = 1;

  // A GIF's frames are pieces of one logical screen: each is drawn over what
  // the previous left there, then disposed of as the file says.
  Com<IWICMetadataQueryReader> screen;
  decoder->GetMetadataQueryReader(&screen);
  UINT w = QueryUInt(screen.get(), L"/logscrdesc/Width", 0), h = QueryUInt(screen.get(), L"/logscrdesc/Height", 0);
  std::vector<DWORD> canvas, saved, pixels;
  for (UINT i = 0; i < count; ++i) {
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(i, &frame))) break;
    UINT fw = 0, fh = 0;
    frame->GetSize(&fw, &fh);
    if (w == 0 || h == 0) w = fw, h = fh;
    // Breaking keeps the frames already made. If the first frame is too big, frames_ stays empty
    // and the load fails.
    if (w > kMaxSide || h > kMaxSide || fw > kMaxSide || fh > kMaxSide) break;
    // Checked once, at the first frame, when the screen size is known. For example, 2000 frames
    // keep only frame 0.
    if (i == 0 && (count > kMaxFrames || uint64_t(count) * w * h > kMaxPixels)) count = 1;
    if (canvas.empty()) canvas.assign(size_t(w) * h, 0);
    Com<IWICMetadataQueryReader> meta;
    frame->GetMetadataQueryReader(&meta);
    UINT left = QueryUInt(meta.get(), L"/imgdesc/Left", 0), top = QueryUInt(meta.get(), L"/imgdesc/Top", 0);
    // The GIF delay is in hundredths of a second, so it is multiplied by 10 to get milliseconds. A
    // missing delay gives 100 ms.
    UINT delay = QueryUInt(meta.get(), L"/grctlext/Delay", 10) * 10;
    // Disposal 2 clears the frame's area after the snapshot; disposal 3 puts the canvas back as it
    // was before the frame. Other values leave the canvas as drawn.
    UINT disposal = QueryUInt(meta.get(), L"/grctlext/Disposal", 0);
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
      break;
    pixels.assign(size_t(fw) * fh, 0);
    // Rows are fw * 4 bytes apart, and the buffer is fw * fh * 4 bytes long.
    if (FAILED(converter->CopyPixels(nullptr, fw * 4, fw * fh * 4, reinterpret_cast<BYTE*>(pixels.data())))) break;
    if (disposal == 3) saved = canvas;
    // Pixels that fall outside the logical screen are clipped.
    for (UINT y = 0; y < fh && top + y < h; ++y)
      for (UINT x = 0; x < fw && left + x < w; ++x) {
        DWORD p = pixels[size_t(y) * fw + x];
        // Any nonzero alpha replaces the canvas pixel outright, so partly transparent pixels are
        // not blended with what lies below.
        if (p >> 24) canvas[size_t(top + y) * w + left + x] = p;  // a transparent pixel keeps what lies below
      }
    // Each frame is a snapshot of the whole canvas, taken before the frame's disposal.
    frames_.push_back(MakeBitmap(w, h, canvas));
    // Delays under 20 ms become 100 ms. For example, a stored 1 gives 10 ms, which becomes 100.
    delays_.push_back(delay < 20 ? 100 : delay);
    if (disposal == 2)
      for (UINT y = top; y < top + fh && y < h; ++y)
        for (UINT x = left; x < left + fw && x < w; ++x) canvas[size_t(y) * w + x] = 0;
    if (disposal == 3) canvas = saved;
  }
  if (frames_.empty()) return false;
  // The size is the logical screen's, not the last frame's.
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  return true;
}

bool Picture::LoadMetafile(const std::string& path) {
  if (Extension(path) == ".emf") {
    metafile_ = GetEnhMetaFileW(LongPath(path).c_str());
  } else {
    std::string data = ReadWholeFile(path);
    // A placeable metafile starts with a 22-byte header giving its size.
    const uint32_t kPlaceable = 0x9AC6CDD7;
    uint32_t key = 0;
    METAFILEPICT pict{MM_ANISOTROPIC, 0, 0, nullptr};
    // The header is read only when the file is longer than 22 bytes, so the reads at offsets 6 and
    // 14 stay inside the data.
    if (data.size() > 22) std::memcpy(&key, data.data(), 4);
    size_t offset = 0;
    if (key == kPlaceable) {
      int16_t box[4];
      uint16_t inch;
      // Four int16 values at offset 6 (left, top, right, bottom), then the units per inch at
      // offset 14. Extents are in hundredths of a millimetre: a box 1440 units wide at 1440 units
      // per inch gives 2540.
      std::memcpy(box, data.data() + 6, 8);
      std::memcpy(&inch, data.data() + 14, 2);
      // Zero would make MulDiv divide by zero.
      if (inch == 0) inch = 1440;
      pict.xExt = MulDiv(box[2] - box[0], 2540, inch);
      pict.yExt = MulDiv(box[3] - box[1], 2540, inch);
      offset = 22;
    }
    // Without the header, the whole file is passed with both extents left at 0.
    if (data.size() > offset)
      metafile_ = SetWinMetaFileBits(static_cast<UINT>(data.size() - offset),
                                     reinterpret_cast<const BYTE*>(data.data() + offset), nullptr, &pict);
  }
  if (!metafile_) return false;
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(metafile_, sizeof(header), &header);
  // The frame is in hundredths of a millimetre.
  width_ = MulDiv(header.rclFrame.right - header.rclFrame.left, 96, 2540);
  height_ = MulDiv(header.rclFrame.bottom - header.rclFrame.top, 96, 2540);
  return true;
}

// A frame index out of range falls back to frame 0. AC_SRC_ALPHA expects premultiplied pixels,
// which the PBGRA conversion supplied.
void Picture::Draw(HDC dc, int x, int y, int frame) const {
  if (metafile_) {
    RECT r{x, y, x + width_, y + height_};
    PlayEnhMetaFile(dc, metafile_, &r);
    return;
  }
  if (frames_.empty()) return;
  HBITMAP bitmap = frames_[frame < 0 || frame >= static_cast<int>(frames_.size()) ? 0 : frame];
  MemoryDc source(dc);
  Selection sel(source.Get(), bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, source.Get(), 0, 0, width_, height_, blend);
}

// Bitmaps are resampled from the DIB's bits on every call. Metafiles are simply played into the
// target rectangle.
void Picture::DrawScaled(HDC dc, int x, int y, int width, int height, int frame) const {
  if (width == width_ && height == height_) return Draw(dc, x, y, frame);
  if (metafile_) {
    RECT r{x, y, x + width, y + height};
    PlayEnhMetaFile(dc, metafile_, &r);
    return;
  }
  if (frames_.empty() || width <= 0 || height <= 0) return;
  HBITMAP bitmap = frames_[frame < 0 || frame >= static_cast<int>(frames_.size()) ? 0 : frame];
  DIBSECTION dib{};
  // GetObjectW returns the full DIBSECTION size only for a DIB section, so any other bitmap draws
  // nothing.
  if (GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits) return;
  const auto* bits = static_cast<const DWORD*>(dib.dsBm.bmBits);
  const std::vector<DWORD> source(bits, bits + size_t(width_) * height_);
  // Locals are destroyed in reverse order, so the Selection puts the old object back and the DC is
  // deleted before scaled deletes the bitmap.
  Bitmap scaled(MakeBitmap(width, height, ResamplePixels(source, width_, height_, width, height)));
  if (!scaled.Get()) return;
  MemoryDc sourceDc(dc);
  Selection sel(sourceDc.Get(), scaled.Get());
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, sourceDc.Get(), 0, 0, width, height, blend);
}

namespace {

// The source pixels (and their weights) that make each of `to` pixels from
// `from` along one axis: when enlarging, the two nearest, linearly (the
// edges repeat the border pixel); when shrinking, every source pixel by the
// share of it that the target pixel covers.
struct Tap {
  int index;
  // Fixed point, where 65536 stands for 1.0.
  int weight;  // of 1 << 16 in all
};

// Shrinking 4 to 2 (ratio 2): target 0 takes sources 0 and 1 at 0.5 each. Enlarging 2 to 4 (ratio
// 0.5): target 0 has centre -0.25, so both taps fall on source 0; target 1 takes 0.75 of source 0
// and 0.25 of source 1. A ratio of 1 gives one tap, because the zero weight is dropped.
std::vector<std::vector<Tap>> FilterTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  const double ratio = double(from) / to;
  for (int i = 0; i < to; ++i) {
    std::vector<std::pair<int, double>> raw;
    if (ratio > 1) {
      const double lo = i * ratio, hi = (i + 1) * ratio;
      for (int k = static_cast<int>(lo); k < hi && k < from; ++k)
        raw.emplace_back(k, (hi < k + 1 ? hi : k + 1) - (lo > k ? lo : k));
    } else {
      const double center = (i + 0.5) * ratio - 0.5;
      const int k = center < 0 ? -1 : static_cast<int>(center);
      const double f = center - k;
      raw.emplace_back(k < 0 ? 0 : k, 1 - f);
      raw.emplace_back(k + 1 >= from ? from - 1 : k + 1, f);
    }
    double total = 0;
    for (const auto& r : raw) total += r.second;
    // Weights are normalised to the total and rounded, so together they come to about 65536.
    for (const auto& [k, w] : raw)
      if (w > 0) taps[size_t(i)].push_back({k, static_cast<int>(w / total * 65536 + 0.5)});
  }
  return taps;
}

// One target pixel from a line of source pixels `stride` apart, each of the
// four 8-bit channels weighted alike.
DWORD Filtered(const std::vector<Tap>& taps, const DWORD* line, size_t stride) {
  uint32_t sum[4] = {0, 0, 0, 0};
  for (const Tap& t : taps) {
    const DWORD p = line[size_t(t.index) * stride];
    for (int c = 0; c < 4; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * uint32_t(t.weight);
  }
  DWORD out = 0;
  for (int c = 0; c < 4; ++c) {
    // Adding 32768 rounds to the nearest value, and the clamp absorbs rounding above 255.
    uint32_t v = (sum[c] + 32768) >> 16;
    out |= (v > 255 ? 255 : v) << (8 * c);
  }
  return out;
}

}  // namespace

// The filter is separable. A horizontal pass writes toWidth x height rows, and a vertical pass
// reads them with stride toWidth. A size of 0 or less answers an empty vector.
std::vector<DWORD> ResamplePixels(const std::vector<DWORD>& pixels, int width, int height, int toWidth,
                                  int toHeight) {
  if (width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0) return {};
  const auto across = FilterTaps(width, toWidth), down = FilterTaps(height, toHeight);
  std::vector<DWORD> rows(size_t(toWidth) * height), out(size_t(toWidth) * toHeight);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < toWidth; ++x)
      rows[size_t(y) * toWidth + x] = Filtered(across[size_t(x)], &pixels[size_t(y) * width], 1);
  for (int y = 0; y < toHeight; ++y)
    for (int x = 0; x < toWidth; ++x)
      out[size_t(y) * toWidth + x] = Filtered(down[size_t(y)], &rows[size_t(x)], size_t(toWidth));
  return out;
}

// The timer starts disabled at 100 ms. Restart enables it only for animations.
PictureBox::PictureBox(Container* parent, const Place& place, PictureBoxArgs args)
    : GraphicControl(parent, place, false), args_(args), timer_(parent, {.interval = 100, .enabled = false}) {
  SetVisible(args.visible);
  // Runs only while more than one frame exists, so the modulo never divides by zero. The interval
  // then follows the new frame's delay.
  timer_.OnTimer = [this] {
    frame_ = (frame_ + 1) % picture_.FrameCount();
    timer_.SetInterval(picture_.FrameDelay(frame_));
    Invalidate();
  };
}

bool PictureBox::LoadFromFile(const std::string& path, Picture::Kind kind) {
  Picture p;
  bool ok = p.LoadFromFile(path, kind);
  SetPicture(std::move(p));
  return ok;
}

// The old area is invalidated before the change, and the new area, possibly resized by autoSize,
// after it.
void PictureBox::SetPicture(Picture picture) {
  Invalidate();
  picture_ = std::move(picture);
  if (args_.autoSize && !picture_.Empty()) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  Restart();
  Invalidate();
}

// Rewinds to frame 0 and stops the timer. Only animated pictures with more than one frame start it
// again.
void PictureBox::Restart() {
  frame_ = 0;
  timer_.SetEnabled(false);
  if (args_.animate && picture_.FrameCount() > 1) {
    timer_.SetInterval(picture_.FrameDelay(0));
    timer_.SetEnabled(true);
  }
}

void PictureBox::Paint(HDC dc) {
  // The picture's pixels are design pixels: at another DPI it is resampled.
  const int w = Parent().Scale(picture_.Width()), h = Parent().Scale(picture_.Height());
  // A picture larger than the control gets a negative offset and is cut evenly on both sides. For
  // example, width 140 in a control 100 wide gives x -20.
  int x = args_.center ? (DeviceWidth() - w) / 2 : 0;
  int y = args_.center ? (DeviceHeight() - h) / 2 : 0;
  picture_.DrawScaled(dc, x, y, w, h, frame_);
}

}  // namespace zpk::ui
