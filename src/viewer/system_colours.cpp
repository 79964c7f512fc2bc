#include "viewer/system_colours.h"

#include <array>

#include <QApplication>
#include <QPalette>

#include "settings/colour_text.h"

namespace ebook {
namespace {

struct PaletteColour {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

constexpr QPalette::ColorGroup kActive = QPalette::Active;
constexpr QPalette::ColorGroup kInactive = QPalette::Inactive;
constexpr QPalette::ColorGroup kDisabled = QPalette::Disabled;

// The desktop's colour indexes 0 to 30 and the palette colour that plays each part here. Index
// 25 has no colour on the desktop either (NoRole gives black).
constexpr std::array<PaletteColour, 31> kSystemColours{{
    {kActive, QPalette::Button},           // 0 clScrollBar
    {kActive, QPalette::Dark},             // 1 clBackground (the desktop)
    {kActive, QPalette::Highlight},        // 2 clActiveCaption
    {kInactive, QPalette::Mid},            // 3 clInactiveCaption
    {kActive, QPalette::Window},           // 4 clMenu
    {kActive, QPalette::Base},             // 5 clWindow
    {kActive, QPalette::Shadow},           // 6 clWindowFrame
    {kActive, QPalette::WindowText},       // 7 clMenuText
    {kActive, QPalette::Text},             // 8 clWindowText
    {kActive, QPalette::HighlightedText},  // 9 clCaptionText
    {kActive, QPalette::Window},           // 10 clActiveBorder
    {kInactive, QPalette::Window},         // 11 clInactiveBorder
    {kActive, QPalette::Dark},             // 12 clAppWorkSpace
    {kActive, QPalette::Highlight},        // 13 clHighlight
    {kActive, QPalette::HighlightedText},  // 14 clHighlightText
    {kActive, QPalette::Button},           // 15 clBtnFace
    {kActive, QPalette::Dark},             // 16 clBtnShadow
    {kDisabled, QPalette::Text},           // 17 clGrayText
    {kActive, QPalette::ButtonText},       // 18 clBtnText
    {kDisabled, QPalette::WindowText},     // 19 clInactiveCaptionText
    {kActive, QPalette::Light},            // 20 clBtnHighlight
    {kActive, QPalette::Shadow},           // 21 cl3DDkShadow
    {kActive, QPalette::Midlight},         // 22 cl3DLight
    {kActive, QPalette::ToolTipText},      // 23 clInfoText
    {kActive, QPalette::ToolTipBase},      // 24 clInfoBk
    {kActive, QPalette::NoRole},           // 25
    {kActive, QPalette::Link},             // 26 clHotLight
    {kActive, QPalette::Highlight},        // 27 clGradientActiveCaption
    {kInactive, QPalette::Midlight},       // 28 clGradientInactiveCaption
    {kActive, QPalette::Highlight},        // 29 clMenuHighlight
    {kActive, QPalette::Window},           // 30 clMenuBar
}};

}  // namespace

QColor SystemColour(int index) {
  if (index < 0 || index >= static_cast<int>(kSystemColours.size())) return QColor(Qt::black);
  const PaletteColour& colour = kSystemColours[static_cast<size_t>(index)];
  if (colour.role == QPalette::NoRole) return QColor(Qt::black);
  return QApplication::palette().color(colour.group, colour.role);
}

std::optional<QColor> ScreenColour(uint32_t value) {
  if (value == kColourDefault) return std::nullopt;
  if (value == kColourNone) return QColor(Qt::transparent);
  if (value & 0x80000000u) return SystemColour(static_cast<int>(value & 0xFFu));
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace ebook
