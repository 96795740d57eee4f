#pragma once
// The side panel of a town or castle of the local player: the structure's bar picture (a
// town's with its picture, a castle's fortress bar with its art and mana strip) and, while
// it is active, the structure's recruit buttons. One panel serves every structure: it is
// pointed at a structure before it opens.
#include <memory>

#include "game/duel/mage_window.h"
#include "game/duel/recruit_button.h"
#include "game/duel/sidebar.h"

class CMageDlg;
class CStructure;
namespace plat {
class Window;
}

class CStructureBar : public CSidebar {
public:
    // Where a town's picture goes on its bar.
    static constexpr plat::Point kTownPictureAt{6, 2};

    // window: the duel window the bar is drawn on; dlg: the duel whose structures it shows.
    CStructureBar(plat::Window& window, CMageDlg& dlg);

    void SetStructure(CStructure* structure);
    CStructure* GetStructure() const { return m_structure; }

    void Open() override;
    void Activate() override;
    void Deactivate() override;
    void Close() override;

private:
    // Once open, the structure, unless the duel forgot it meanwhile (it is going).
    CStructure* Live() const;

    plat::Window& m_window;
    CMageDlg& m_dlg;
    CStructure* m_structure = nullptr;
};

// What the recruit buttons of the duel window ask of it: the turn is open while END TURN may
// be pressed and nothing resolves; a double click opens the nation's detail view.
class CDuelRecruitHost : public CRecruitHost {
public:
    CDuelRecruitHost(plat::Window& window, CMageDlg& dlg) : m_window(window), m_dlg(dlg) {}
    bool IsTurnOpen() override;
    void OpenRecruitDetail(int nation) override;

private:
    plat::Window& m_window;
    CMageDlg& m_dlg;
};

// The castles' and towns' controls on the duel window, as one of its parts: the offers'
// recruit buttons, the structure side panel the board opens, and the mana dialog of a
// captured town. Made with the window's side panels; its tear-down takes the hooks back.
class CCastleControls : public CDuelWindowPart {
public:
    explicit CCastleControls(CMageWindow& window);
    ~CCastleControls() override;
    void TearDown() override;
    CStructureBar& GetPanel() { return m_panel; }

private:
    CMageWindow& m_window;
    CDuelRecruitHost m_host;
    CStructureBar m_panel;
    bool m_installed = false;
};
