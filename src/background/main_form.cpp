#include "background/main_form.h"

#include <utility>

#include "package/archive.h"
#include "script/exit_codes.h"
#include "script/startup_reader.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace zpk {

namespace {

// The design gradient: 2 colour steps of 1-pixel lines, top to bottom.
TGradient DesignGradient() {
  TGradient g;
  g.LineSize = 1;
  g.ColorCount = 2;
  g.Colors[0] = 0x808080;
  g.Colors[1] = 0xFFFFFF;
  g.Colors[2] = 0xC0C0C0;
  g.Colors[3] = 0xFFFFFF;
  g.Colors[4] = 0x000000;
  return g;
}

// A script colour for painting: 0x800000nn is system colour nn.
COLORREF ScreenColor(int32_t color) {
  const auto value = static_cast<uint32_t>(color);
  return (value & 0x80000000u) ? GetSysColor(static_cast<int>(value & 0xFF)) : static_cast<COLORREF>(value);
}

}  // namespace

ui::FontInfo CaptionFont(const CaptionLook& look) {
  ui::FontInfo font = ui::FontPoints(look.Font, look.FontSize);
  const auto flag = [&look](size_t i) { return look.FontStyle.size() > i && look.FontStyle[i] == '1'; };
  font.bold = flag(0);
  font.italic = flag(1);
  font.underline = flag(2);
  font.strikeOut = flag(3);
  return font;
}

TfMain::TfMain(bool debugMode)
    : Form({.caption = "",
            .clientWidth = 600,
            .clientHeight = 400,
            .border = ui::Border::Sizeable,
            .font = ui::FontPoints("MS Sans Serif", 8),
            .color = 0x808080}),
      grBk(this, {0, 0, 600, 400}),
      lbl(this, {108, 8, 0, 0}, {.font = ui::FontPoints("Arial", 16), .color = 0, .shadowColor = ui::kDefaultColor}),
      lbl2(this, {110, 31, 0, 0},
           {.font = ui::FontPoints("Arial", 8),
            .textColor = 0,
            .transparent = true,
            .autoSize = true,
            .wordWrap = false}),
      lblCr(this, {110, 57, 0, 0},
            {.font = ui::FontPoints("Arial", 9),
             .textColor = 0,
             .transparent = true,
             .autoSize = true,
             .wordWrap = false}),
      imgGif(this, {162, 30, 105, 105}, {.autoSize = true, .animate = true, .visible = false}),
      imgLogo(this, {4, 6, 100, 100}, {.autoSize = true, .center = true}),
      MD(this, {18, 153, 438, 142}, {.readOnly = false, .vertScroll = true, .horzScroll = true, .wordWrap = false}),
      T(this, {.interval = 1, .enabled = true}),
      ShowCaption(*this) {
  TheSetup().State.DebugMode = debugMode;
  TheSetup().State.SourceFolder = ui::SourceFolder();
  // The product's icon where the builder stamped one (icon group 1), else the system's.
  const HICON own = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  SetIcon(own ? own : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION)));
  grBk.SetGradient(DesignGradient());
  T.OnTimer = [this] { TTimer(); };
  // Created off-screen: the start-up reader decides where the window goes.
  SetBounds(-65000, 0, GetSystemMetrics(SM_CXSCREEN) + 1, GetSystemMetrics(SM_CYSCREEN));
}

void TfMain::FormShow() {
  if (!firstShow_) return;
  firstShow_ = false;
  StartupReader();
}

void TfMain::StartupReader() {
  SetupModel& model = TheSetup();
  try {
    const int result = RunStartupReader(model, CurrentStartupEnvironment());
    if (result != kExtracted) {
      NoteExit(model, kExitPackageDamaged);
      // Nothing of the script is applied; the window keeps its design look.
      startupMessage_ = [result] {
        ui::ShowUnownedMessageBox(ScriptErrorMessage(result), "", MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
      };
      return;
    }
  } catch (const ETempFolderError& e) {
    // Without its private folder the setup has nowhere safe to work: it
    // says so and ends instead of opening the wizard.
    NoteExit(model, kExitFailed);
    startupFatal_ = true;
    startupMessage_ = [text = e.Message() + "."] {
      ui::ShowUnownedMessageBox(text, "Setup", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
      ui::RequestQuit();
    };
    return;
  } catch (...) {
    NoteExit(model, kExitPackageDamaged);
    // The window still takes its place and look from what was read (the
    // script's defaults for the rest); the general error box follows.
    startupMessage_ = [error = std::current_exception()] { std::rethrow_exception(error); };
  }
  ApplyLook();
  MD.SetVisible(model.State.DebugMode);
  for (const std::string& line : model.DebugLines) MD.AddLine(line);
}

void TfMain::ApplyLook() {
  const BackgroundLook& Look = TheSetup().Look;
  const SetupState& State = TheSetup().State;
  SetCaption(Look.Caption);
  TGradient gradient = grBk.Gradient();
  gradient.Colors[0] = static_cast<uint32_t>(Look.Color1);
  gradient.Colors[1] = static_cast<uint32_t>(Look.Color2);
  gradient.Colors[2] = static_cast<uint32_t>(Look.Color3);
  grBk.SetGradient(gradient);

  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (Look.Show) SetLeft(0);
  if (!Look.ShowCaption && !State.DebugMode && Look.Show) {
    ShowCaption.SetVisible(false);
    SetBounds(-4, -4, screenWidth + 8, screenHeight + 8);
  }
  if (State.DebugMode) {
    ShowCaption.SetVisible(true);
    SetLeft(0);
    SetCaption(Caption() + " [DEBUG]");
  }

  lbl.SetText(Look.Title.Text);
  lbl.SetLabelFont(CaptionFont(Look.Title));
  lbl.SetColors(ScreenColor(Look.Title.FontColor), ScreenColor(Look.TitleShadowColor));
  for (auto [label, look] : {std::pair{&lbl2, &Look.Line2}, std::pair{&lblCr, &Look.Copyright}}) {
    label->SetCaption(look->Text);
    label->SetLabelFont(CaptionFont(*look));
    label->SetTextColor(ScreenColor(look->FontColor));
  }

  int logoWidth = -2;
  const std::string logo = PictureFile(State.TempFolder, Look.Logo);
  if (!logo.empty() && imgLogo.LoadFromFile(logo))
    logoWidth = imgLogo.Width();
  else
    imgLogo.SetBounds(imgLogo.Left(), imgLogo.Top(), -2, imgLogo.Height());
  lbl.SetLeft(logoWidth + 10);
  lbl2.SetLeft(logoWidth + 10);
  lblCr.SetLeft(logoWidth + 10);
  lbl2.SetTop(lbl.Top() + Look.Title.FontSize + 10);
  FormResize();
}

void TfMain::FormResize() {
  // The window's sizes are the screen's, in device pixels.
  grBk.SetBounds(0, 0, Unscale(ClientWidth()), Unscale(ClientHeight()));
  lblCr.SetTop(Unscale(Height()) - 50);
}

void TfMain::TTimer() {
  T.SetEnabled(false);
  if (OnStartupDone && !startupFatal_) OnStartupDone();
  if (startupMessage_) std::exchange(startupMessage_, nullptr)();
}

void TfMain::FormCloseQuery(bool& canClose) {
  canClose = false;
  if (CloseDialog) CloseDialog->ShowModal();
}

void TfMain::ShowBillboard(const std::string& path) {
  lbl.SetVisible(false);
  lbl2.SetVisible(false);
  lblCr.SetVisible(false);
  imgGif.SetLeft(0);
  imgGif.SetTop(0);
  // The billboard shares the top-left corner with the logo, which is made
  // above it; while files are copied the billboard is what the user sees.
  imgGif.BringToFront();
  imgGif.SetVisible(imgGif.LoadFromFile(path, ui::Picture::Kind::Gif));
  Refresh();
}

void TfMain::HideBillboard() {
  lbl.SetVisible(true);
  lbl2.SetVisible(true);
  lblCr.SetVisible(true);
  imgGif.SetVisible(false);
  Refresh();
}

}  // namespace zpk
