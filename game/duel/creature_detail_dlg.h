#pragma once
// The detail views over the duel window: CCreatureDlg shows a monster (its big card art on
// the card background, its values and its help text), CRecruitDlg a recruit or the nation a
// recruit button offers (the nation's portrait, its values and its training). A click on a
// view closes it. The duel window keeps at most one, through CDetailDialogs.
#include <string>
#include <vector>

#include "common/dib.h"
#include "common/imaging.h"
#include "common/transparent_controls.h"
#include "platform/gfx/font.h"
#include "platform/ui/dialog.h"

class CCreature;

// One value label of a detail view.
struct CDetailLabel {
    int id = 0;
    plat::Rect rect;
    std::string text;
    bool placed = true;  // a label left unplaced stays empty where the template put it
};

// Control ids of the labels and the picture area.
enum : int {
    kDetailHand = 1189,
    kDetailMissile = 1190,
    kDetailLevel = 1191,
    kDetailMaxHp = 1193,
    kDetailCurrentHp = 1194,
    kDetailArmor = 1195,
    kDetailText = 1196,
    kDetailPicture = 1197,
};

// The labels of the two views, from a creature's values (the nation view: a recruit made
// only for its values, nationView set).
std::vector<CDetailLabel> CreatureDetailLabels(CCreature& creature, const std::string& helpText);
std::vector<CDetailLabel> RecruitDetailLabels(CCreature& creature, int nation, bool nationView);
// The training text of a nation; the archer flag picks the damage bonus shown for a real
// recruit.
std::string TrainingText(int nation, bool nationView, bool archer);
// "cards\\nations\\" and the nation's portrait; empty for an unknown nation.
std::string NationPortrait(int nation);

// The base of both views. Made with new; once Create succeeded the view deletes itself
// when its window goes, after the handler that closed it has returned.
class CDetailDialog : public plat::Dialog {
public:
    explicit CDetailDialog(plat::DialogTemplate t);
    ~CDetailDialog() override;

    // The modeless window over the parent given at construction.
    bool Create();

    const CTransparentStatic& Label(int id) const;

protected:
    // Places and fills the labels in the font.
    void PlaceLabels(const std::vector<CDetailLabel>& labels, const plat::Font& font);
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onFinalDestroy() override;
    void onOK() override;
    void onCancel() override;

    plat::Window* m_parent = nullptr;
    CTransparentStatic m_hand, m_missile, m_level, m_maxHp, m_currentHp, m_armor, m_details;
    CImageViewer m_viewer;

private:
    bool m_selfDeleting = false;
};

class CCreatureDlg : public CDetailDialog {
public:
    static constexpr int kTemplateId = 234;
    CCreatureDlg(CCreature* creature, plat::Window* parent);
    ~CCreatureDlg() override;

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;

private:
    CCreature* m_creature;
    const CDIB* m_background = nullptr;
    // Empty: the picture shows through it.
    CTransparentStatic m_pictureArea;
    plat::Font m_font;
};

class CRecruitDlg : public CDetailDialog {
public:
    static constexpr int kTemplateId = 220;
    CRecruitDlg(CCreature* creature, plat::Window* parent);
    CRecruitDlg(int nation, plat::Window* parent);
    ~CRecruitDlg() override;

    // Called after each paint of the portrait's view (user = the dialog): the labels are
    // painted again so they stay over the portrait.
    static void OnKitPaint(void* user, plat::Dc& dc, const plat::Rect& view, const plat::Rect& clip);

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;

private:
    CCreature* m_creature;
    int m_nation;
    plat::Font m_font;
};

// The duel window's one detail view.
class CDetailDialogs {
public:
    // Closes the view that is open, then opens one over the parent (the duel window when
    // one is set): a creature's (a monster's or a recruit's), or without a creature the
    // view of the nation. Null when nothing could be shown.
    plat::Dialog* Open(plat::Window* parent, int nation, CCreature* creature);
    // The open view's window goes at once; its object after the current handler.
    void Close();
    plat::Dialog* Get() const { return m_open; }
    // The duel window, which parents every view while set.
    void SetDuelWindow(plat::Window* window) { m_duelWindow = window; }
    // A view's window went (its owner's closing too).
    void Forget(const plat::Dialog* dialog);

private:
    plat::Dialog* m_open = nullptr;
    plat::Window* m_duelWindow = nullptr;
};

CDetailDialogs& GetDetailDialogs();
// The nation view that a recruit button opens on a double click.
plat::Dialog* OpenRecruitDetail(plat::Window* parent, int nation);
