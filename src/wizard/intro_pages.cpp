/*
 * Builds the welcome, license and readme pages from labels and read-only memos.
 */
#include "wizard/intro_pages.h"

namespace zpk {

namespace {

// One font shared by all five welcome labels.
ui::FontInfo WelcomeFont() { return ui::FontHeight("MS Sans Serif", -11); }

// Shared by the license and readme memos: read-only, scrolling and wrapped, on the button-face
// colour.
ui::MemoArgs TextMemo() {
  return {.readOnly = true, .vertScroll = true, .wordWrap = true, .color = ui::kButtonFaceColor};
}

}  // namespace

// Five labels of one size step down the page 52 units apart, from 12 to 220; the last two are
// empty.
WelcomePage::WelcomePage(ui::Page& page)
    : lblWelcome(&page, {8, 12, 305, 42},
                 {.caption = "Welcome to the %APPNAME% Setup program. This program will install %APPNAME% on your "
                             "computer.",
                  .font = WelcomeFont()}),
      lblExit(&page, {8, 64, 305, 42},
              {.caption = "It is strongly recommended that you exit all other Windows programs before running this "
                          "Setup program.",
               .font = WelcomeFont()}),
      lblContinue(&page, {8, 116, 305, 42},
                  {.caption = "Click Cancel to quit Setup and then close any programs you have running. Click Next to "
                              "continue with the Setup program.",
                   .font = WelcomeFont()}),
      lblBlank1(&page, {8, 168, 305, 42}, {.caption = "", .font = WelcomeFont()}),
      lblBlank2(&page, {8, 220, 305, 42}, {.caption = "", .font = WelcomeFont()}) {}

// The license text goes in mLic, which leaves room below it for the question in lblAccept.
LicensePage::LicensePage(ui::Page& page)
    : lblRead(&page, {8, 32, 305, 28},
              {.caption = "Please read the following license agreement. Press the PAGE DOWN key to see the rest of "
                          "the agreement."}),
      mLic(&page, {8, 62, 300, 148}, TextMemo()),
      lblAccept(&page, {8, 214, 305, 56},
                {.caption = "Do you accept all of the terms of the preciding license agreement? If you chose No, Setup "
                            "will close. To install %APPNAME%, you must accept this agreement."}) {}

// mReadme takes the taller space since no question follows it: 176 high against the license memo's
// 148.
ReadmePage::ReadmePage(ui::Page& page)
    : lblIntro(&page, {8, 32, 305, 28}, {.caption = "Please read these important information about %APPNAME%:"}),
      mReadme(&page, {8, 62, 300, 176}, TextMemo()),
      lblNext(&page, {8, 244, 305, 16}, {.caption = "Press Next to continue."}) {}

}  // namespace zpk
