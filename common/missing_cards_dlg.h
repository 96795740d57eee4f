#pragma once
// CRemCardsDlg: the cards of a chosen deck that the player's collection does not hold, one
// line per run of equal ids, with the choice between going on without them (play, or edit
// in the deck editor) and choosing another deck.
#include <string>
#include <vector>

#include "common/sprite.h"
#include "platform/ui/dialog.h"

class CCardList;

class CRemCardsDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 135;
    static constexpr int kChooseButton = 1004;
    static constexpr int kHelpButton = 1005;
    static constexpr int kEditButton = 1006;
    static constexpr int kPlayButton = 1007;
    static constexpr int kList = 1008;
    // Results: go on without the missing cards, or choose another deck.
    static constexpr int kGoOn = plat::id::Ok;
    static constexpr int kChooseAnother = plat::id::Cancel;

    // The list stays the caller's and must outlive the dialog.
    CRemCardsDlg(const CCardList& missing, bool editing, plat::Window* parent);

    // "Missing %d card%s of %s" for each run of equal neighbouring ids, in list order; a card
    // the card information table does not know is named "unknown spell <id>".
    static std::vector<std::string> MissingLines(const CCardList& missing);

    int DoModal() { return doModal(m_parent); }
    int cancelChoice() const override { return kChooseAnother; }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    const CCardList& m_missing;
    bool m_editing;
    plat::Window* m_parent;
    CSprite m_background;
    CSprite m_text;
};
