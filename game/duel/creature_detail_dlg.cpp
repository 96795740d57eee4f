/*
 * Shows a creature or a nation in a modeless window with seven text labels over a picture.
 * CDetailDialogs::Open picks the dialog class and creates it hidden; onInitDialog then loads the
 * picture, sizes and centres the window, places the labels and shows it. The label texts come from
 * free functions that return plain values and need no window. The holder keeps at most one dialog
 * open, and a dialog that was created deletes itself once its window is destroyed, so callers must
 * not delete it.
 */
#include "game/duel/creature_detail_dlg.h"

#include <memory>

#include "common/directories.h"
#include "common/text_utils.h"
#include "game/duel/card_face.h"
#include "game/duel/card_info.h"
#include "game/duel/creature_button.h"
#include "game/duel/minion_picture.h"
#include "game/duel/square_painter.h"
#include "game/rules/board_types.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/structure.h"

namespace {

// Labels named here get the font and are repainted over the portrait; a new label needs its id in
// this list.
constexpr int kLabelIds[] = {kDetailText, kDetailMissile, kDetailMaxHp, kDetailLevel,
                             kDetailHand, kDetailCurrentHp, kDetailArmor};

plat::DialogTemplate DetailTemplate(int id, bool withPicture) {
    plat::DialogTemplate t;
    t.id = id;
    t.size = {232, 440};
    auto add = [&t](int item, const char* text) {
        t.items.push_back({item, plat::ControlKind::Static, plat::Rect::fromXywh(30, 290, 150, 15), 0, text});
    };
    add(kDetailHand, "< HAND >");
    add(kDetailMissile, "< MISSILE >");
    add(kDetailLevel, "< LEVEL >");
    add(kDetailMaxHp, "< MAX HP >");
    add(kDetailCurrentHp, "< CURR HP >");
    add(kDetailArmor, "< ARMOR >");
    add(kDetailText, "< DETAILS >");
    if (withPicture) t.items.push_back({kDetailPicture, plat::ControlKind::Static, plat::Rect::fromXywh(22, 20, 188, 250), 0, ""});
    return t;
}

std::string Number(int value) { return std::to_string(value); }

plat::Rect LabelRect(int y) { return plat::Rect::fromXywh(30, y, 150, 15); }

}  // namespace

// ---- Labels ----

std::string NationPortrait(int nation) {
    // Nations are single bits, so 0 or a combination such as 3 matches no case and gives an empty
    // string.
    const char* file = nullptr;
    switch (nation) {
        case 1: file = "cyclop.bm_"; break;
        case 2: file = "djin.bm_"; break;
        case 4: file = "dwarf.bm_"; break;
        case 8: file = "el.bm_"; break;
        case 16: file = "gargoyle.bm_"; break;
        case 32: file = "huma.bm_"; break;
        case 64: file = "imp.bm_"; break;
        case 128: file = "keeper.bm_"; break;
        case 256: file = "misft.bm_"; break;
        case 512: file = "saty.bm_"; break;
        case 1024: file = "shadow.bm_"; break;
        case 2048: file = "vision.bm_"; break;
        default: return {};
    }
    return std::string("cards\\nations\\") + file;
}

// In the nation view the profession is still open, so a bonus tied to one is listed regardless of
// archer. For a given creature it must fit: nation 32 gives the hand bonus to a non-archer and
// nothing to an archer. Nation 1 has no bonus of its own and gets just the armor line in the
// nation view.
std::string TrainingText(int nation, bool nationView, bool archer) {
    std::string text;
    switch (nation) {
        case 2:
        case 2048: text = "  Water Walking"; break;
        case 4:
        case 1024: text = "  Mountain Climbing"; break;
        case 8:
        case 512:
            if (nationView || archer) text = "  +1 Missile Damage on first\n       attack each battle";
            break;
        case 32:
        case 64:
        case 128:
            if (nationView || !archer) text = "  +1 Hand Damage on first attack\n       each battle";
            break;
        default: break;
    }
    if (nationView) text += "\n  +1 Armor if trained as warrior";
    return text;
}

// Fixed rows 13 pixels apart, from 290 down to 355, with the help text below at 372. A creature
// has one kind of damage, so the other reads N/A.
std::vector<CDetailLabel> CreatureDetailLabels(CCreature& creature, const std::string& helpText) {
    const bool archer = creature.IsArcher();
    return {
        {kDetailHand, LabelRect(290), "Hand Damage: " + (archer ? std::string("N/A") : Number(creature.GetHandDamage()))},
        {kDetailMissile, LabelRect(303),
         "Missile Damage: " + (archer ? Number(creature.GetMissileDamage()) : std::string("N/A"))},
        {kDetailLevel, LabelRect(316), "Level: " + Number(creature.GetLevel())},
        {kDetailMaxHp, LabelRect(329), "Maximum HP: " + Number(creature.GetMaxHitPoints())},
        {kDetailCurrentHp, LabelRect(342), "Current HP: " + Number(CMinionPicture::ShownHitPoints(creature))},
        {kDetailArmor, LabelRect(355), "Armor: " + Number(creature.GetArmor())},
        {kDetailText, plat::Rect::fromXywh(30, 372, 180, 60), helpText},
    };
}

// Rows are handed out in call order, so a skipped label leaves no gap. For a creature the armor
// row is at 370 and the training text at 395. In the nation view, without level and current HP,
// armor moves up to 340 and the text to 365.
std::vector<CDetailLabel> RecruitDetailLabels(CCreature& creature, int nation, bool nationView) {
    const bool archer = creature.IsArcher();
    // The nation view stands for archers and others alike, so the damage the sample lacks reads 2
    // there, not N/A.
    const std::string inapplicable = nationView ? "2" : "N/A";
    std::vector<CDetailLabel> labels;
    int y = 295;
    auto place = [&](int id, std::string text) {
        labels.push_back({id, LabelRect(y), std::move(text)});
        y += 15;
    };
    // A skipped label still goes into the list with empty text, so PlaceLabels wipes the
    // template's text. With placed false it is not moved.
    auto skip = [&](int id) { labels.push_back({id, {}, {}, false}); };
    place(kDetailHand, "Hand Damage: " + (archer ? inapplicable : Number(creature.GetHandDamage())));
    place(kDetailMissile, "Missile Damage: " + (archer ? Number(creature.GetMissileDamage()) : inapplicable));
    if (nationView) skip(kDetailLevel);
    else place(kDetailLevel, "Level: " + Number(creature.GetLevel()));
    place(kDetailMaxHp, "Maximum HP: " + Number(creature.GetMaxHitPoints()));
    if (nationView) skip(kDetailCurrentHp);
    else place(kDetailCurrentHp, "Current HP: " + Number(CMinionPicture::ShownHitPoints(creature)));
    // Kept before place moves y on, because the training text is set from the armor row and not
    // from the next free one.
    const int armorY = y;
    place(kDetailArmor, "Armor: " + Number(creature.GetArmor()));
    labels.push_back({kDetailText, plat::Rect::fromXywh(30, armorY + 25, 200, 60), TrainingText(nation, nationView, archer)});
    return labels;
}

// ---- CDetailDialog ----

CDetailDialog::CDetailDialog(plat::DialogTemplate t) : plat::Dialog(std::move(t)) {
    bindItem(kDetailHand, m_hand);
    bindItem(kDetailMissile, m_missile);
    bindItem(kDetailLevel, m_level);
    bindItem(kDetailMaxHp, m_maxHp);
    bindItem(kDetailCurrentHp, m_currentHp);
    bindItem(kDetailArmor, m_armor);
    bindItem(kDetailText, m_details);
}

CDetailDialog::~CDetailDialog() = default;

const CTransparentStatic& CDetailDialog::Label(int id) const {
    switch (id) {
        case kDetailHand: return m_hand;
        case kDetailMissile: return m_missile;
        case kDetailLevel: return m_level;
        case kDetailMaxHp: return m_maxHp;
        case kDetailCurrentHp: return m_currentHp;
        case kDetailArmor: return m_armor;
        // Covers kDetailText, but also any unknown id, which would then write over the details
        // text.
        default: return m_details;
    }
}

// The labels are given the font's address, so the callers pass a font that is a member of the
// dialog and not a local one.
void CDetailDialog::PlaceLabels(const std::vector<CDetailLabel>& labels, const plat::Font& font) {
    for (int id : kLabelIds) const_cast<CTransparentStatic&>(Label(id)).setFont(&font);
    for (const CDetailLabel& label : labels) {
        auto& control = const_cast<CTransparentStatic&>(Label(label.id));
        control.setText(label.text);
        if (label.placed) control.move(label.rect);
        // Over the picture's view.
        control.bringToTop();
    }
}

void CDetailDialog::onLButtonDown(plat::Point, unsigned) {
    // The window goes now; the object only once this handler has returned.
    GetDetailDialogs().Close();
}

void CDetailDialog::onOK() { GetDetailDialogs().Close(); }

void CDetailDialog::onCancel() { GetDetailDialogs().Close(); }

bool CDetailDialog::Create() {
    // Hidden at first, so the window does not appear before onInitDialog has sized, centred and
    // filled it.
    layout().style |= plat::Dialog::Hidden;
    if (!createModeless(m_parent)) return false;
    // Set only after success. When creation fails, Open deletes the dialog, and a flag set earlier
    // could have it deleted twice.
    m_selfDeleting = true;
    return true;
}

void CDetailDialog::onFinalDestroy() {
    // The holder forgets the dialog first, so it keeps no pointer to a deleted object. The delete
    // comes last, as no member may be touched after it.
    GetDetailDialogs().Forget(this);
    if (m_selfDeleting) delete this;
}

// ---- CCreatureDlg ----

CCreatureDlg::CCreatureDlg(CCreature* creature, plat::Window* parent)
    : CDetailDialog(DetailTemplate(kTemplateId, true)),
      m_creature(creature),
      m_font(QM_Misc::GetFontName(), 11, plat::Font::kNormal) {
    // Bound here and not in the base class, because only this dialog's template has the picture
    // item.
    bindItem(kDetailPicture, m_pictureArea);
    m_parent = parent;
}

CCreatureDlg::~CCreatureDlg() = default;

bool CCreatureDlg::onInitDialog() {
    // The background belongs to the shared board art; the dialog only points to it.
    m_background = &CBoardArt::Shared().Picture("cards\\big_cards\\background.bmp");
    if (m_creature) {
        auto* monster = dynamic_cast<CMonster*>(m_creature);
        const int number = monster ? CardPictureNumber(monster->GetPictureId(), monster->GetCardId()) : 0;
        const std::string path = FormatPath(QM_Misc::kBitmapDir, "cards\\big_cards\\" + Number(number) + ".bm_");
        CImageBuffer& buffer = m_viewer.GetBuffer();
        // Without a picture file no view is defined, but the labels are still placed and the
        // window still opens.
        if (!path.empty() && buffer.Load(path, false)) {
            const plat::Rect area = plat::Rect::fromXywh(22, 20, IM_SizeX(buffer.GetId()), IM_SizeY(buffer.GetId()));
            m_pictureArea.move(area);
            m_viewer.DefineView(this, &buffer, &area, CImageViewer::kDefaultOptions);
        }
    }
    // The size has to be final before the window is centred.
    if (m_background->IsValid()) resize({m_background->GetWidth(), m_background->GetHeight()});
    centerOnParent();
    if (m_creature) PlaceLabels(CreatureDetailLabels(*m_creature, GetMonsterHelpText(m_creature)), m_font);
    show();
    setFocus();
    return false;
}

void CCreatureDlg::onPaint(plat::Dc& dc) {
    if (m_background && m_background->IsValid()) m_background->Draw(dc, 0, 0, plat::Rop::SrcCopy);
}

// ---- CRecruitDlg ----

CRecruitDlg::CRecruitDlg(CCreature* creature, plat::Window* parent)
    : CDetailDialog(DetailTemplate(kTemplateId, false)),
      m_creature(creature),
      m_nation(-1),
      m_font(QM_Misc::GetFontName(), 12, plat::Font::kNormal) {
    m_parent = parent;
}

CRecruitDlg::CRecruitDlg(int nation, plat::Window* parent)
    : CDetailDialog(DetailTemplate(kTemplateId, false)),
      m_creature(nullptr),
      m_nation(nation),
      m_font(QM_Misc::GetFontName(), 12, plat::Font::kNormal) {
    m_parent = parent;
}

CRecruitDlg::~CRecruitDlg() = default;

bool CRecruitDlg::onInitDialog() {
    // m_nation is -1 when a creature was given, so the nation is then read from the creature.
    const int nation = m_creature ? m_creature->GetNation() : m_nation;
    std::vector<CDetailLabel> labels;
    if (m_creature) {
        labels = RecruitDetailLabels(*m_creature, nation, false);
    } else {
        // A recruit made only for its values: no square, no group, gone at once.
        std::unique_ptr<CCreature> sample(
            CreateRecruit(GetDuelServices().GetLocalPlayer(), nullptr, kProfessionUnarmed, nation, nullptr, -1));
        // The sample is destroyed at the end of this block; the labels hold finished text and need
        // nothing from it.
        if (sample) labels = RecruitDetailLabels(*sample, nation, true);
    }

    const std::string portrait = NationPortrait(nation);
    // A nation without a portrait keeps an empty path, so the bitmap folder alone is not taken for
    // a file.
    const std::string path = portrait.empty() ? std::string() : FormatPath(QM_Misc::kBitmapDir, portrait);
    CImageBuffer& buffer = m_viewer.GetBuffer();
    if (!path.empty() && buffer.Load(path, false)) {
        resize({IM_SizeX(buffer.GetId()) + 2, IM_SizeY(buffer.GetId()) + 2});
        m_viewer.DefineView(this, &buffer, nullptr, CImageViewer::kDefaultOptions);
        // The portrait's view paints over the labels, so its paint callback is used to have them
        // drawn again. It receives this dialog as its user pointer.
        IM_SetViewPaintCB(m_viewer.GetViewId(), &CRecruitDlg::OnKitPaint, this);
    }
    centerOnParent();
    PlaceLabels(labels, m_font);
    show();
    setFocus();
    return false;
}

void CRecruitDlg::OnKitPaint(void* user, plat::Dc&, const plat::Rect&, const plat::Rect&) {
    auto* dialog = static_cast<CRecruitDlg*>(user);
    if (!dialog) return;
    for (int id : kLabelIds) {
        auto& label = const_cast<CTransparentStatic&>(dialog->Label(id));
        // Checked because the view may paint while a label has no window. The background is not
        // erased, which would spoil the portrait beneath.
        if (label.exists()) label.invalidate(false);
    }
}

void CRecruitDlg::onPaint(plat::Dc& dc) {
    // The portrait's view paints everything but a missing portrait's place.
    dc.fillRect(clientRect(), plat::rgb(0, 0, 0));
}

// ---- CDetailDialogs ----

plat::Dialog* CDetailDialogs::Open(plat::Window* parent, int nation, CCreature* creature) {
    CCreatureButton::CloseInfoPanel();
    // The previous dialog goes before the next is made, so two are not open at once.
    Close();
    plat::Window* owner = m_duelWindow ? m_duelWindow : parent;
    CDetailDialog* dialog = nullptr;
    // Without a creature the nation decides. Monsters get the card picture, other creatures the
    // portrait of their nation.
    if (!creature) {
        dialog = new CRecruitDlg(nation, owner);
    } else if (creature->GetKind() == kCreatureMonster) {
        dialog = new CCreatureDlg(creature, owner);
    } else {
        dialog = new CRecruitDlg(creature, owner);
    }
    if (!dialog->Create()) {
        // The dialog does not delete itself after a failed Create, so it is deleted here, and
        // m_open stays null from the Close above.
        delete dialog;
        return nullptr;
    }
    m_open = dialog;
    return dialog;
}

void CDetailDialogs::Close() {
    // m_open is cleared before destroy, because destroying the window can lead back here or to
    // Forget. A nested Close then finds null and does nothing.
    plat::Dialog* dialog = m_open;
    m_open = nullptr;
    if (dialog) dialog->destroy();
}

void CDetailDialogs::Forget(const plat::Dialog* dialog) {
    // The comparison matters when an old dialog finishes its destruction after a new one has
    // opened: the new one stays registered.
    if (m_open == dialog) m_open = nullptr;
}

CDetailDialogs& GetDetailDialogs() {
    static CDetailDialogs dialogs;
    return dialogs;
}

plat::Dialog* OpenRecruitDetail(plat::Window* parent, int nation) {
    // The null creature makes Open show the nation view.
    return GetDetailDialogs().Open(parent, nation, nullptr);
}
