#pragma once
// The duel window's piece view, square side: the rules' animation and square-drawing calls
// (cast animations, reverse terrain animations, stopping a channel, the fighting look) go to
// the square animator and the square painter, on the board picture the window shows. The
// window installs it (SetPieceView) and adds its group sprites and bars on top; its duel
// services forward RedrawSquare and PumpForWait here.
#include <memory>

#include "common/dib.h"
#include "game/duel/square_animator.h"
#include "game/duel/square_painter.h"
#include "game/rules/piece_view.h"

class CCreaturePanels;

class CBoardPieceView : public CPieceView {
public:
    // The board picture (800 x 600) the squares are drawn on; the view keeps a reference.
    CBoardPieceView(CDIB& board, CBoardArt& art);
    ~CBoardPieceView() override;

    CSquarePainter& Painter() { return m_painter; }
    CSquareAnimator& Animator() { return m_animator; }

    // ---- The rules' calls ----
    void PlayCastAnimation(CSquare* square, int kind, int periodMs) override;
    void StopSquareAnimation(CSquare* square, int channel) override;
    void StartTerrainAnimation(CSquare* square, bool wait) override;
    void DrawSquare(CSquare* square, int look) override;

    // ---- For the window ----
    // A plain redraw (CDuelServices::RedrawSquare).
    void RedrawSquare(CSquare* square) { m_painter.Draw(square, 0); }
    // One round of the window's messages for a wait on a square animation (the duel
    // services' PumpForWait): false when a quit is pending or no animation timer runs that
    // could end the wait.
    bool PumpForWait();
    // The side panel starts or ends opening or closing: square ticks are held meanwhile.
    void SetPanelChanging(bool changing) { m_animator.SetPanelChanging(changing); }

    // ---- The creature bar and the combat panel (not owned; null: none) ----
    void SetCreaturePanels(CCreaturePanels* panels) { m_creaturePanels = panels; }
    std::unique_ptr<CPicture> MakeMinionPicture(CCreature* creature, int mode) override;
    void ShowCreatureFrame(CCreature* creature, int frame) override;
    void StopCreatureAnimation(CCreature* creature) override;
    int BarShowing(CGroup* group) override;
    void OpenCombatPanels(CBattle* battle) override;
    void HideBattleGroups(CGroup* a, CGroup* b) override;

private:
    CSquareAnimator m_animator;
    CSquarePainter m_painter;
    CCreaturePanels* m_creaturePanels = nullptr;
};
