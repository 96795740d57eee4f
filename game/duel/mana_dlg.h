#pragma once
// CManaDlg: the modal choice of the mana kind a town produces once the local player takes
// it over. Six kind buttons, of which the disabled one is the selection, HELP and OK. The
// choice is this computer's own: it is never sent (see fortress_bar.h on pools).
//
// A kind is always selected (the first kind of the deck's house, else strife), and the
// dialog always answers one: closing it without OK gives the selected kind, so a captured
// town never ends up producing nothing.
#include "common/dib.h"
#include "platform/ui/dialog.h"

class CManaDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 222;
    static constexpr int kStrife = 1198;
    static constexpr int kOrder = 1199;
    static constexpr int kClarity = 1200;
    static constexpr int kMystery = 1201;
    static constexpr int kWill = 1202;
    static constexpr int kWorld = 1203;
    static constexpr int kHelp = 1193;
    static constexpr const char* kBackground = "bin\\bitmaps\\intrface\\ManaDlg.bmp";
    static constexpr const char* kHelpPage = "HelpChooseMana";

    // result receives the chosen kind's bit; house: the deck's house, whose first kind is
    // selected at first.
    CManaDlg(int* result, int house, plat::Window* parent);

    int DoModal() { return doModal(m_parent); }
    // The selected kind's bit (the first disabled kind button in the order OK reads them).
    int GetSelectedKind() const;
    // The control id of a kind bit, 0 for no kind.
    static int KindButton(int bit);

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onOK() override;
    void onCancel() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    void Select(int controlId);

    int* m_result;
    int m_house;
    plat::Window* m_parent;
    CDIB m_background;
};

// The kind the dialog selects at first: the house's first kind, else strife.
int PreselectedManaKind(int house);
// The kind the local player picks for a captured town: the dialog run over `parent`.
int RunManaChoice(int house, plat::Window* parent);
