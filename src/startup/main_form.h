// TfMain: the full-screen background of the setup and the owner of the Setup
// state. Its first show runs the start-up reader and lays the window out
// from the script; its timer then opens the wizard; it refuses every close
// and asks the Cancel Setup question instead.
#pragma once

#include <string>

#include "startup/background.h"
#include "startup/setup_state.h"
#include "startup/titlebar.h"
#include "ui/form.h"
#include "ui/graphic.h"
#include "ui/picture.h"
#include "ui/std_controls.h"
#include "ui/timer.h"

namespace zpk {

class TfMain : public ui::Form {
 public:
  explicit TfMain(bool debugMode);

  // The Setup state of this run.
  SetupState Setup;
  BackgroundLook Look;

  TBackground grBk;
  ui::ShadowLabel lbl;
  ui::Label lbl2;
  ui::Label lblCr;
  ui::PictureBox imgGif;
  ui::PictureBox imgLogo;
  ui::Memo MD;
  ui::Timer T;
  TTitlebar ShowCaption;

  // The billboard during the installation: hides the captions and shows the
  // picture file at the top-left corner; HideBillboard undoes it.
  void ShowBillboard(const std::string& path);
  void HideBillboard();

  // Applies the look read from the script (placement, caption bar, gradient,
  // captions, logo). Public for tests.
  void ApplyLook();

 protected:
  void FormShow() override;
  void FormResize() override;
  void FormCloseQuery(bool& canClose) override;

 private:
  void TTimer();
  void StartupReader();
  bool firstShow_ = true;
};

// Font of a caption: face, point size, colour and the four style flags.
ui::FontInfo CaptionFont(const CaptionLook& look);

}  // namespace zpk
