#pragma once
// The deck editor's deck chooser: the player's deck files, one line each as the delete
// dialog shows them. OK reads the chosen file into a deck of the chooser's own, so a file
// that does not read, or a choice given up, leaves the editor's deck alone.
#include <filesystem>
#include <vector>

#include "common/deck.h"
#include "common/sprite.h"
#include "platform/ui/dialog.h"

class CEditorDeckChooser : public plat::Dialog {
public:
    static constexpr int kTemplateId = 141;
    static constexpr int kList = 1012;
    static constexpr const char* kReadError = "An error occurred reading deck file ";

    CEditorDeckChooser(std::filesystem::path folder, plat::Window* parent);

    // After OK: the deck read and its file.
    const CDeck& GetDeck() const { return m_deck; }
    const std::filesystem::path& GetFile() const { return m_file; }
    int DoModal() { return doModal(m_parent); }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onOK() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    std::filesystem::path m_folder;
    plat::Window* m_parent;
    std::vector<std::filesystem::path> m_files;
    CDeck m_deck;
    std::filesystem::path m_file;
    CSprite m_background;
};
