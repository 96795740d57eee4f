#pragma once
// CChallengeButton: the lobby's challenge button, a picture button with the selected
// player's name drawn over its picture ("Challenge bob"). A disabled button shows its
// picture alone.
#include <string>
#include <string_view>

#include "platform/gfx/font.h"
#include "platform/gfx/surface.h"
#include "platform/ui/button.h"

class CChallengeButton : public plat::Button {
public:
    static constexpr plat::Rect kCaptionRect{5, 4, 283, 24};
    static constexpr plat::ColorRef kCaptionColour = plat::rgb(40, 40, 0);
    static constexpr int kFontHeight = 16;

    // "Challenge " and the name, or "Challenge Opponent" without one.
    static std::string CaptionFor(std::string_view name);

    CChallengeButton();

    void SetName(std::string_view name);
    const std::string& GetCaption() const { return m_caption; }
    // The up, down and disabled pictures; an empty one falls back to the up picture.
    void SetFaces(plat::Surface up, plat::Surface down, plat::Surface disabled);

protected:
    void drawItem(plat::DrawItem& item) override;

private:
    std::string m_caption;
    plat::Font m_font;
    plat::Surface m_up, m_down, m_disabled;
};
