// TCheckBox95: a check box exposing the platform's text alignment, box side,
// push-button look and word-wrap styles.
#pragma once

#include "ui/std_controls.h"

namespace zpk {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
enum TVAlignment { vaTop, vaBottom, vaCenter };

struct CheckBox95Args {
  std::string caption = {};
  std::optional<ui::FontInfo> font = {};
  TAlignment alignment = taLeftJustify;
  TLeftRight alignmentBtn = taLeftJustify;
  bool likePushButton = false;
  TVAlignment verticalAlignment = vaTop;
  bool wordWrap = false;
  bool checked = false;
  bool visible = true;
};

class TCheckBox95 : public ui::CheckBox {
 public:
  TCheckBox95(ui::Container* parent, const ui::Place& place, CheckBox95Args args = {});

  TAlignment Alignment() const { return alignment_; }
  TLeftRight AlignmentBtn() const { return alignmentBtn_; }
  bool LikePushButton() const { return likePushButton_; }
  TVAlignment VerticalAlignment() const { return verticalAlignment_; }
  bool WordWrap() const { return wordWrap_; }

  // Each setter stores a changed value and recreates the window so that the
  // new style takes effect (the focus comes back); the same value does nothing.
  void SetAlignment(TAlignment value);
  void SetAlignmentBtn(TLeftRight value);
  void SetLikePushButton(bool value);
  void SetVerticalAlignment(TVAlignment value);
  void SetWordWrap(bool value);

 protected:
  DWORD CreateStyle() const override;

 private:
  TAlignment alignment_;
  TLeftRight alignmentBtn_;
  bool likePushButton_;
  TVAlignment verticalAlignment_;
  bool wordWrap_;
};

}  // namespace zpk
