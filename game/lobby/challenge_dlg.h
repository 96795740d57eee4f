#pragma once
// CChallengeDlg: a received challenge as a picture to accept or decline. Two hot
// rectangles carry the answers; the one under the mouse shows its hot picture. The
// dialog is modal and ends with kAccept or kDecline (Escape declines, Enter does nothing).
#include <array>
#include <string>

#include "platform/gfx/font.h"
#include "platform/gfx/surface.h"
#include "platform/ui/dialog.h"

class CChallengeDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 230;
    enum Result { kAccept = 1, kDecline = 2 };
    static constexpr int kNone = -1;
    static constexpr std::array<plat::Rect, 2> kHotRects = {{{12, 279, 234, 309}, {244, 280, 467, 307}}};
    static constexpr std::array<plat::Rect, 2> kTextRects = {{{12, 12, 312, 72}, {12, 80, 312, 140}}};
    static constexpr plat::ColorRef kTextColour = plat::rgb(20, 20, 20);

    // The hot rectangle under a point: 0 accept, 1 decline, kNone elsewhere.
    static int HotIndexAt(plat::Point p);

    explicit CChallengeDlg(std::string challenger);
    ~CChallengeDlg() override;

    int GetHover() const { return m_hover; }
    const std::string& GetChallenger() const { return m_challenger; }
    std::string responderText() const override;

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onMouseMove(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onOK() override {}
    void onCancel() override { endDialog(kDecline); }
    void onDestroy() override;

private:
    void DrawImage();

    std::string m_challenger;
    plat::Surface m_background;
    std::array<plat::Surface, 2> m_hot;
    plat::Surface m_memory;
    plat::Font m_font;
    int m_hover = kNone;
};
