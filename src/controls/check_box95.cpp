/*
 * Builds a check box whose window style comes from five stored properties. The constructor and
 * every setter that changes a value recreate the window, so CreateStyle runs again with the
 * current values.
 */
#include "controls/check_box95.h"

namespace zpk {

TCheckBox95::TCheckBox95(ui::Container* parent, const ui::Place& place, CheckBox95Args args)
    : CheckBox(parent, place,
               {.caption = args.caption, .font = args.font, .checked = args.checked, .visible = args.visible}),
      alignment_(args.alignment),
      alignmentBtn_(args.alignmentBtn),
      likePushButton_(args.likePushButton),
      verticalAlignment_(args.verticalAlignment),
      wordWrap_(args.wordWrap) {
  // The base created the window with the plain check box's style.
  RecreateWnd();
}

DWORD TCheckBox95::CreateStyle() const {
  // The text-position bits are cleared and set from the properties.
  DWORD style = CheckBox::CreateStyle() & ~DWORD(0xF20);
  // Indexed by the enum's order: vaTop, vaBottom and vaCenter give BS_TOP, BS_BOTTOM and
  // BS_VCENTER.
  static const DWORD vertical[] = {BS_TOP, BS_BOTTOM, BS_VCENTER};
  static const DWORD horizontal[] = {BS_LEFT, BS_RIGHT, BS_CENTER};
  style |= vertical[verticalAlignment_];
  // taRightJustify for the box side sets BS_LEFTTEXT, which puts the text left of the box;
  // taLeftJustify leaves the box on the left.
  if (alignmentBtn_ == taRightJustify) style |= BS_LEFTTEXT;
  style |= horizontal[alignment_];
  if (likePushButton_) style |= BS_PUSHLIKE;
  if (wordWrap_) style |= BS_MULTILINE;
  return style;
}

void TCheckBox95::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  RecreateWnd();
}

void TCheckBox95::SetAlignmentBtn(TLeftRight value) {
  if (value == alignmentBtn_) return;
  alignmentBtn_ = value;
  RecreateWnd();
}

void TCheckBox95::SetLikePushButton(bool value) {
  if (value == likePushButton_) return;
  likePushButton_ = value;
  RecreateWnd();
}

void TCheckBox95::SetVerticalAlignment(TVAlignment value) {
  if (value == verticalAlignment_) return;
  verticalAlignment_ = value;
  RecreateWnd();
}

void TCheckBox95::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  RecreateWnd();
}

}  // namespace zpk
