// Picture files for the windows (bitmap, icon, metafile, GIF with all its
// frames) through the platform's own decoders, and the windowless picture
// control that shows one, animating a GIF of several frames in a loop.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/graphic.h"
#include "ui/handles.h"
#include "ui/timer.h"

namespace zpk::ui {

class Picture {
 public:
  enum class Kind { ByExtension, Gif };

  Picture() = default;
  ~Picture();
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Loads ".bmp", ".ico", ".gif", ".wmf" or ".emf" (by the name's extension,
  // any case), or any name as a GIF; false, leaving the picture empty, when
  // the file is missing, unknown, cannot be decoded or is wider or higher
  // than 4096 pixels. A GIF whose frames would take more than 64 MB, or
  // that has more than 1000 frames, keeps its first frame only.
  bool LoadFromFile(const std::string& path, Kind kind = Kind::ByExtension);
  // A picture stored with the program: an RCDATA resource holding a PNG
  // (or any still picture the platform decodes).
  bool LoadFromResource(const wchar_t* name);
  void Clear();

  bool Empty() const { return frames_.empty() && !metafile_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int FrameCount() const { return metafile_ ? 1 : static_cast<int>(frames_.size()); }
  // Milliseconds that a frame stays on screen (GIF frames; 100 when the file says less than 20).
  UINT FrameDelay(int frame) const { return frame < static_cast<int>(delays_.size()) ? delays_[frame] : 100; }

  // Draws a frame with its transparency at (x, y), in its own size.
  void Draw(HDC dc, int x, int y, int frame = 0) const;
  // The same in another size: a metafile drawn there, a bitmap resampled
  // smoothly (its own size drawn as Draw does).
  void DrawScaled(HDC dc, int x, int y, int width, int height, int frame = 0) const;

 private:
  // From the file at `path`, or from `size` bytes at `data` when given.
  bool LoadDecoded(const std::string& path, bool allFrames, const void* data = nullptr, DWORD size = 0);
  bool LoadMetafile(const std::string& path);

  int width_ = 0, height_ = 0;
  std::vector<HBITMAP> frames_;  // 32-bit premultiplied
  std::vector<UINT> delays_;
  HENHMETAFILE metafile_ = nullptr;
};

// Premultiplied 32-bit pixels (width x height, top row first) resampled to
// another size: linear between pixels when enlarging, the average over each
// target pixel's span when shrinking.
std::vector<DWORD> ResamplePixels(const std::vector<DWORD>& pixels, int width, int height, int toWidth,
                                  int toHeight);

struct PictureBoxArgs {
  bool autoSize = true;  // the control takes the picture's size
  bool center = false;   // the picture centred in the control
  bool animate = true;   // frames of a GIF follow each other in a loop
  bool visible = true;
};

class PictureBox : public GraphicControl {
 public:
  PictureBox(Container* parent, const Place& place, PictureBoxArgs args = {});
  // Loads and shows a picture file; false (and no picture) when it fails.
  bool LoadFromFile(const std::string& path, Picture::Kind kind = Picture::Kind::ByExtension);
  void SetPicture(Picture picture);
  const Picture& GetPicture() const { return picture_; }
  int Frame() const { return frame_; }
  void Paint(HDC dc) override;

 private:
  void Restart();
  PictureBoxArgs args_;
  Picture picture_;
  int frame_ = 0;
  Timer timer_;
};

}  // namespace zpk::ui
