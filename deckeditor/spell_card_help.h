#pragma once
// CSpellCardHelp: one card shown large with its name, type line and help text. Making
// the object runs the dialog modally; a left click anywhere closes it.
#include <string>

#include "common/imaging.h"
#include "common/sprite.h"
#include "platform/gfx/font.h"
#include "platform/ui/dialog.h"

class CSpellHelpEntry;

class CSpellCardHelp : public plat::Dialog {
public:
    static constexpr int kTemplateId = 2105;
    static constexpr const char* kBackground = "bin/bitmaps/cards/big_cards/background.bmp";
    static constexpr const char* kBigCardFolder = "bin/bitmaps/cards/big_cards";

    CSpellCardHelp(const CSpellHelpEntry& card, plat::Window* parent);
    ~CSpellCardHelp() override;

    // The type text, with " - " and the house when the card's cost names one.
    static std::string TypeLine(const CSpellHelpEntry& card);
    const std::string& GetTypeLine() const { return m_type; }
    std::string responderText() const override { return m_name; }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onLButtonDown(plat::Point p, unsigned keys) override;

private:
    int m_id;
    std::string m_name;
    std::string m_type;
    std::string m_text;
    CSprite m_background;
    CImageViewer m_viewer;
    plat::Font m_nameFont;
    plat::Font m_typeFont;
    plat::Font m_textFont;
};
