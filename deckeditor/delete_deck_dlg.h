#pragma once
// CDeleteDeckDlg: the player's deck files, one line each ("[INVALID] " for a deck too small
// to play, the deck's name and its house); OK or a double click deletes the chosen file.
#include <filesystem>
#include <string>
#include <vector>

#include "common/deck_files.h"
#include "common/sprite.h"
#include "platform/ui/dialog.h"

class CDeleteDeckDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 229;
    static constexpr int kList = 1012;
    static constexpr int kHelpButton = 9;

    // editing: Cancel is offered.
    CDeleteDeckDlg(std::filesystem::path folder, bool editing, plat::Window* parent);

    static std::string DeckLine(const CDeck& deck) { return DeckListLine(deck); }

    // The file the dialog deleted, when it did.
    const std::filesystem::path& GetDeleted() const { return m_deleted; }
    int DoModal() { return doModal(m_parent); }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onOK() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    std::filesystem::path m_folder;
    bool m_editing;
    plat::Window* m_parent;
    std::vector<std::filesystem::path> m_files;  // item data indexes this
    std::filesystem::path m_deleted;
    CSprite m_background;
    CSprite m_title;
};
