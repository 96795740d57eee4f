#pragma once
// CDuelCardHelp: one card of the duel in a window of its own. The small look shows the
// small card art in a card holder with the name strip; the big look the big art with the
// name, the type line, the description and the cost icons. Modal runs zoom out of the
// card's square (CCardZoom) and back; the information panel shows a modeless one at once.
// (The deck editor has its own card help; this is the duel's.)
#include <functional>
#include <optional>
#include <string>

#include "common/dib.h"
#include "game/duel/card_zoom.h"
#include "platform/gfx/font.h"
#include "platform/gfx/surface.h"
#include "platform/ui/dialog.h"

class CSpell;

class CDuelCardHelp : public plat::Dialog {
public:
    static constexpr int kTemplateId = 227;
    // Timer ids of the zoom.
    static constexpr int kRestTimer = CCardZoom::kRestTimer;
    static constexpr int kStepTimer = CCardZoom::kStepTimer;

    struct Options {
        bool small = true;
        bool zoom = true;
        bool squandered = false;   // the card failed to take effect
        bool effectFrame = false;  // a card showing itself when it takes effect
        // The board point of the card's square in the parent's client area; none: game-wide.
        std::optional<plat::Point> boardPoint;
        // The help text shown when the card has no description of its own.
        std::string helpText;
    };

    CDuelCardHelp(CSpell& spell, plat::Window* parent, Options options);
    ~CDuelCardHelp() override;

    int DoModal() { return doModal(m_parent); }
    // The information panel's look: shown at once, centred. `close` is asked for on a click
    // or Enter; it runs after the message that asked, so it may delete this dialog.
    bool CreateModeless(std::function<void()> close);

    // The card's type line, with " - " and the house name when the cost names a house.
    static std::string TypeLine(CSpell& spell);
    const std::string& GetDescription() const { return m_description; }
    CSpell& GetSpell() const { return m_spell; }
    const Options& GetOptions() const { return m_options; }
    const CCardZoom& GetZoom() const { return m_zoom; }
    plat::Size GetFullSize() const { return m_full; }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onOK() override;
    void onTimer(std::uintptr_t id) override;
    plat::LResult onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) override;

private:
    void BuildFrame();
    void ZoomStep();
    void StartShrink();
    void AskClose();
    plat::Point ClientOrigin() const;

    CSpell& m_spell;
    plat::Window* m_parent;
    Options m_options;
    bool m_modeless = false;
    std::function<void()> m_close;
    CDIB m_frame;
    plat::Surface m_art;
    bool m_labelsShown = false;
    plat::Point m_artPos;
    plat::Size m_artArea;
    plat::Size m_full;
    std::string m_description;
    plat::Font m_nameFont;
    plat::Font m_typeFont;
    CCardZoom m_zoom;
};
