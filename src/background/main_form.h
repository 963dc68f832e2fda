// TfMain: the full-screen background of the setup. Its first show runs the
// start-up reader into the Setup model and lays the window out from the
// script; its timer then raises OnStartupDone (the wizard opens), followed by
// any message that the start-up reading left; it refuses every close and asks
// the Cancel Setup question instead.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "script/setup_model.h"
#include "background/background.h"
#include "background/close_form.h"
#include "background/titlebar.h"
#include "ui/form.h"
#include "ui/graphic.h"
#include "ui/picture.h"
#include "ui/std_controls.h"
#include "ui/timer.h"

namespace zpk {

class TfMain : public ui::Form {
 public:
  explicit TfMain(bool debugMode);

  // The start-up is done: raised once, on the first timer tick.
  std::function<void()> OnStartupDone;
  // The question that every close of the setup ends in; set by the owner of
  // the windows.
  TfClose* CloseDialog = nullptr;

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
  // picture file at the top-left corner, in front of the logo; HideBillboard
  // hides the picture and shows the captions again.
  void ShowBillboard(const std::string& path);
  void HideBillboard();

  // Applies the look of the Setup model (placement, caption bar, gradient,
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
  // What the start-up reading has to tell, shown once the wizard is up, so
  // that the box comes up in front of it rather than behind.
  std::function<void()> startupMessage_;
  bool startupFatal_ = false;  // the message ends the setup; no wizard
};

// Font of a caption: face, point size, colour and the four style flags.
ui::FontInfo CaptionFont(const CaptionLook& look);

}  // namespace zpk
