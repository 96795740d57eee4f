/*
 * Holds the duel screen as one 800 by 600 picture and keeps the group sprites, the selection, the
 * side panel and the mana bars drawn into it. Game code reaches it through a piece view that
 * forwards sprite and panel calls, while the painter calls back to invalidate areas and to refresh
 * sprites over redrawn squares. Drawing goes into the picture first, and the host is then told
 * which area to repaint. Squares lie below sprites, so a redrawn square needs the sprites above it
 * drawn again, from back to front. An open side panel may shift the visible board left, and
 * conversions between points and squares have to allow for that.
 */
#include "game/duel/game_board.h"

#include <algorithm>
#include <cmath>

#include "common/spell_cost.h"
#include "game/duel/sidebar.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

namespace {

constexpr int kFrameWidth = CPieceView::kFrameWidth;

// Terrain without a sound of its own gives null, and selecting such a square plays only the tab
// sound.
const char* TerrainSound(TerrainType type) {
    switch (type) {
        case kTerrainForest: return "WAV_OWL";
        case kTerrainWater: return "WAV_WAVE";
        case kTerrainMountain:
        case kTerrainVoid: return "WAV_SIBERIAN";
        case kTerrainVolcano: return "WAV_RUMBLE";
        case kTerrainSwamp: return "WAV_SWAMP";
        default: return nullptr;
    }
}

}  // namespace

// ---- CGameBoardView ----

CGameBoardView::CGameBoardView(CGameBoard& board) : CBoardPieceView(board, board.Art()), m_board(board) {}

plat::Window* CGameBoardView::GetGameWindow() { return m_window ? m_window : CPieceView::GetGameWindow(); }

// A look without a file is one frame wide when it names a still picture, and has no width when it
// names nothing.
int CGameBoardView::GetStripWidth(const CGroupLook& look) {
    if (look.file.empty()) return look.pictureIndex >= 0 ? kFrameWidth : 0;
    return m_board.Art().Picture(look.file).GetWidth();
}

int CGameBoardView::GetPictureHeight(const CGroupLook& look) {
    const int h = look.file.empty() ? 0 : m_board.Art().Picture(look.file).GetHeight();
    // Still pictures, and files without a height, count as one frame width high, so the sprite's
    // place can still be worked out from the result.
    return h > 0 ? h : kFrameWidth;
}

void CGameBoardView::ShowGroupSprite(CGroup* group, const CGroupLook& look, int frame, plat::Point place) {
    m_board.ShowGroupSprite(group, look, frame, place);
}

void CGameBoardView::HideGroupSprite(CGroup* group) { m_board.HideGroupSprite(group); }

void CGameBoardView::DeleteGroupSprite(CGroup* group) { m_board.DeleteGroupSprite(group); }

void CGameBoardView::CloseSidePanel() { m_board.CloseSidePanel(); }

// ---- CGameBoard ----

CGameBoard::CGameBoard(CBoardArt& art) : m_art(art) {
    CreateImage(800, 600);
    m_view = std::make_unique<CGameBoardView>(*this);
    CSquarePainter& painter = m_view->Painter();
    // The callbacks read m_host when they run, not now, so the host may be set after construction
    // but has to be there before anything is painted.
    painter.SetInvalidate([this](const plat::Rect& r) { m_host->InvalidateRect(r); });
    painter.SetRedrawGroup([this](CGroup* group) {
        if (CBoardSprite* sprite = FindGroupSprite(group)) sprite->Refresh();
    });
    painter.SetRedrawSpritesOver([this](const plat::Rect& area) { RedrawSpritesOver(area); });
}

CGameBoard::~CGameBoard() {
    // Another board may have registered its view since, so the global view is cleared only when it
    // is still this one.
    if (&GetPieceView() == m_view.get()) SetPieceView(nullptr);
    // Raised before the sprites go, because erasing a sprite makes the others redraw. The view
    // outlives the sprites for the same reason: its painter serves such redraws.
    m_suspended = true;
    m_sprites.clear();
    m_view.reset();
}

void CGameBoard::SetBackground(const CDIB* background) {
    // A missing, uncopied or wrongly sized background gives a fresh 800 by 600 picture, as the
    // fixed coordinates used below depend on that size.
    if (!background || !CopyFrom(*background) || GetWidth() != 800 || GetHeight() != 600) CreateImage(800, 600);
}

void CGameBoard::SetGrid(CSquareGrid* grid) {
    if (grid == m_grid) return;
    // Sprites are keyed by group pointers of the old grid, so they go before the grid changes. The
    // selection is dropped without unmarking its squares, which belong to the old grid as well.
    DeleteAllSprites();
    m_view->Animator().StopAll();
    m_grid = grid;
    m_selected = nullptr;
    m_moveTarget = nullptr;
}

void CGameBoard::DrawBoard() {
    if (!m_grid) return;
    Painter().DrawBoard(*m_grid);
    // Every group standing on the board shows its standing picture, back to front.
    for (int sum = 0; sum <= 2 * (CSquareGrid::kSize - 1); ++sum) {
        // Squares with the same x + y lie on one screen row, and a larger sum lies lower, so
        // rising sums draw from back to front. The y of sum - x often falls outside the grid (sum
        // 0 with x 3 asks for -3), which is why a missing square is skipped.
        for (int x = 0; x < CSquareGrid::kSize; ++x) {
            CSquare* square = m_grid->GetSquare(x, sum - x);
            CGroup* group = square && square->IsOnBoard() ? square->GetGroup() : nullptr;
            if (!group || !group->GetFirstMember()) continue;
            const CGroupLook look = group->LoadFrames(0);
            ShowGroupSprite(group, look, 0, CGroup::SpritePlace(square, m_view->GetPictureHeight(look)));
        }
    }
}

// ---- Points and squares ----

CSquare* CGameBoard::SquareAtPoint(int x, int y) const {
    if (!m_grid) return nullptr;
    // Undoes the slanted view: the two factors multiply to about 1/40, so sx is (dx / 2 + dy) / 40
    // and sy is (dy - dx / 2) / 40. For the unshifted point (552, 361), dx is 40 and dy 240,
    // giving 6.5 and 5.5, the middle of cell (6, 5).
    double dx = x - 512.0;
    // While the board is shifted left, the square seen here was drawn kShift columns further
    // right.
    if (m_shifted && x > kBoardArea.left) dx += kShift;
    const double dy = y - 121.0;
    const double k = std::sqrt(5.0) * 0.5;
    const double a = (dx * 0.5 + dy) * k;
    const double b = (dy - dx * 0.5) * k;
    // Negative values have to be refused before the cast: it cuts towards zero, so -0.5 would
    // otherwise count as cell 0.
    if (a < 0 || b < 0) return nullptr;
    const double sx = a * 0.02236085955144116;
    const double sy = b * 0.02236085955144116;
    if (sx >= CSquareGrid::kSize || sy >= CSquareGrid::kSize) return nullptr;
    const int cx = static_cast<int>(sx);
    const int cy = static_cast<int>(sy);
    if (!CSquareGrid::IsBoardCell(cx, cy)) return nullptr;
    return m_grid->GetSquare(cx, cy);
}

// A step in x moves 40 right and 20 down, a step in y 40 left and 20 down. Square (5, 5) of an
// unshifted board gives 240 right of the board's left edge and 322 down. A null square or one off
// the board gives (-1, -1).
plat::Point CGameBoard::SquareToPoint(const CSquare* square) const {
    if (!square || !square->IsOnBoard()) return {-1, -1};
    const int x = square->GetX();
    const int y = square->GetY();
    return {(x - y + 6) * 40 + kBoardArea.left - (m_shifted ? kShift : 0), (x + y - 4) * 20 + 202};
}

// ---- Selection and arrows ----

void CGameBoard::SelectSquare(CSquare* square, bool force, bool withSound) {
    // Selecting the same square again does nothing unless forced, which makes the bar and the
    // arrows refresh.
    if (square == m_selected && !force) return;
    // The old highlight comes off before the new one goes on. The two squares may share
    // neighbours, and the other order would clear marks just set.
    if (CSquare* old = m_selected) {
        old->HighlightNeighbours(0, true);
        Painter().Draw(old, 0);
    }
    m_selected = square;
    if (square) {
        square->HighlightNeighbours(1, true);
        Painter().Draw(square, 0);
    }
    m_host->ShowSquareOnBar(square, force);
    if (!square) {
        if (m_moveTarget) m_moveTarget->SetMoveTarget(false);
        return;
    }
    UpdateArrows(square, nullptr);
    m_host->RepaintNow();
    if (!withSound) return;
    PlayBoardSound("WAV_TAB");
    if (const char* sound = TerrainSound(square->GetTerrainType())) PlayBoardSound(sound);
}

// Remembers the square whose arrows may be showing, so that the next call can hide them first.
// Arrows are shown only for a group of the local player that is not a monster group; without a
// target square they are shown as they stand.
void CGameBoard::UpdateArrows(CSquare* from, CSquare* to) {
    if (m_moveTarget) m_moveTarget->SetMoveTarget(false);
    m_moveTarget = from;
    if (!from) return;
    CGroup* group = from->GetGroup();
    if (!group) {
        from->SetMoveTarget(false);
        return;
    }
    if (group->GetOwner() != GetDuelServices().GetLocalPlayer() || group->IsMonsterGroup()) return;
    if (to) from->UpdateArrows(to);
    from->SetMoveTarget(true);
}

const CDIB& CGameBoard::GetStructurePicture(int index) {
    // These two pictures are named by colour, so the file depends on the local seat: the foe is
    // blue for the first seat and red for the second. The other indexes are the same for both.
    switch (index) {
        case 6:
            return m_art.Picture(m_firstSeat ? "intrface\\game\\foesBlueAdvantage.bmp"
                                             : "intrface\\game\\foesRedAdvantage.bmp");
        case 7:
            return m_art.Picture(m_firstSeat ? "intrface\\game\\yourredadvantage.bmp"
                                             : "intrface\\game\\yourBlueAdvantage.bmp");
        default: return m_art.BoardPicture(index);
    }
}

void CGameBoard::PlayBoardSound(const std::string& name) {
    // The map entry is made on first use and filled by loading. When loading gives nothing, the
    // entry stays null and the next call tries again.
    std::unique_ptr<CGameSound>& sound = m_sounds[name];
    if (!sound) sound = GetDuelServices().LoadSound(name, 1, 0);
    if (sound) sound->Play(0, 0);
}

// ---- Clicks and panels ----

int CGameBoard::OnBoardClick(int x, int y) {
    const plat::Point p{x, y};
    // The result tells who had the click: 2 leaves it to the panel, 1 means it closed the panel,
    // and 0 means no panel was open. A combat panel claims clicks everywhere, so a click on the
    // board cannot close it.
    if (m_panel) {
        // The panel's own area reaches the window's bottom and right edges.
        const bool inPanel = x >= kPanelArea.left && x <= kPanelArea.right && y >= kPanelArea.top &&
                             y <= kPanelArea.bottom;
        if (m_panel->IsCombatPanel() || inPanel) return 2;
        CloseSidePanel();
        return 1;
    }
    // The corners are tried only when no square lies under the point, and choosing one clears the
    // selection first.
    if (CSquare* square = SquareAtPoint(x, y)) {
        SelectSquare(square, false, true);
    } else if (m_host->IsInVortexCorner(p)) {
        SelectSquare(nullptr, false, true);
        m_host->ShowVortexOrWorld(8);
    } else if (m_host->IsInWorldCorner(p)) {
        SelectSquare(nullptr, false, true);
        m_host->ShowVortexOrWorld(9);
    }
    return 0;
}

bool CGameBoard::IsPanelChanging() const { return m_view->Animator().IsPanelChanging(); }

void CGameBoard::ShowSprites(bool show) {
    for (auto& [group, sprite] : m_sprites) {
        if (show) {
            sprite->Show();
        } else {
            sprite->Hide();
        }
    }
}

void CGameBoard::OpenSidePanel(CSidebar* panel, int x, int /*y*/) {
    // Only one panel is open at a time: a second request is dropped, not queued.
    if (m_panel || !panel) return;
    m_view->SetPanelChanging(true);
    m_panel = panel;
    panel->Open();
    m_host->ShowTurnButtons(false);
    // x counts from the board area's left edge. If the window column is below 500, the panel lies
    // over the board; otherwise the board has to move out from under it.
    m_panelOver = x + kBoardArea.left < 500;
    if (!m_panelOver) {
        // The board moves left: what was drawn is kept whole, and the visible part shows it
        // from column 226 on.
        ShowSprites(false);
        // The sprites are hidden by now, so the saved picture holds only the squares. A group that
        // moves while the panel is open then leaves no image of itself behind.
        m_savedArea = std::make_unique<CDIB>();
        m_savedArea->CreateImage(kBoardArea.width(), kBoardArea.height());
        Copy(*m_savedArea, false, 0, 0, 0, kBoardArea.width(), kBoardArea.height(), kBoardArea.left, kBoardArea.top);
        m_savedArea->Copy(*this, false, 0, kBoardArea.left, kBoardArea.top, kBoardArea.width() - kShift,
                          kBoardArea.height(), kShift, 0);
        // Both flags are set before the sprites return, so that they are drawn at the shifted
        // places.
        m_shifted = true;
        Painter().SetShifted(true);
        ShowSprites(true);
    }
    panel->SetShownWidth(kPanelWidth);
    m_host->MoveChat(kChatOutputNarrow, kChatInputNarrow);
    m_host->InvalidateRect(kBoardArea);
    m_host->InvalidateRect(kPanelArea);
    m_host->RepaintNow();
    // Ticks run again while the panel is open: a fight it starts may wait for animations.
    m_view->SetPanelChanging(false);
    // Activated last, when the panel is on the screen and ticks run again.
    panel->Activate();
}

void CGameBoard::CloseSidePanel() {
    CSidebar* panel = m_panel;
    if (!panel) return;
    m_view->SetPanelChanging(true);
    panel->Deactivate();
    if (m_shifted && m_savedArea) {
        // What changed while the panel was open goes back into the whole board: every
        // column the panel left visible.
        ShowSprites(false);
        // Puts the visible part back where it came from: the board's left edge goes to column
        // kShift of the saved picture. The columns left of that were out of sight and keep their
        // saved state.
        const int visible = kPanelArea.left - kBoardArea.left;
        Copy(*m_savedArea, false, 0, kShift, 0, visible, kBoardArea.height(), kBoardArea.left, kBoardArea.top);
    }
    m_host->ShowTurnButtons(false);
    m_host->MoveChat(kChatOutputWide, kChatInputWide);
    m_host->ShowTurnButtons(true);
    if (m_shifted) {
        if (m_savedArea) {
            m_savedArea->Copy(*this, false, 0, kBoardArea.left, kBoardArea.top, kBoardArea.width(),
                              kBoardArea.height(), 0, 0);
        }
        m_savedArea.reset();
        // The shift ends after the whole board is back and before the sprites are shown, which
        // puts them at their unshifted places.
        m_shifted = false;
        Painter().SetShifted(false);
        ShowSprites(true);
    }
    panel->SetShownWidth(0);
    m_host->InvalidateRect(kBoardArea);
    m_host->InvalidateRect(kPanelArea);
    m_host->RepaintNow();
    m_view->SetPanelChanging(false);
    panel->Close();
    // The pointer is kept until Close has run and is cleared before the host hears of it, so the
    // host's handler already finds the board without a panel and may open another.
    m_panel = nullptr;
    m_panelOver = true;
    m_host->SidePanelClosed(panel);
}

// ---- The mana display ----

void CGameBoard::DrawManaDisplay(const CSpellCost& pool) {
    struct Row {
        int power;
        int y;
        const char* bar;
    };
    static constexpr Row kRows[] = {{2, 11, "mana\\strf_bar.bmp"},  {1, 37, "mana\\ordr_bar.bmp"},
                                    {4, 63, "mana\\clr_bar.bmp"},   {8, 89, "mana\\myst_bar.bmp"},
                                    {16, 116, "mana\\will_bar.bmp"}, {32, 142, "mana\\wrld_bar.bmp"}};
    constexpr int kBarLeft = 41;
    constexpr int kBarWidth = 150;
    constexpr int kBarHeight = 11;
    const CDIB& black = m_art.Picture("mana\\blk_bar.bmp");
    for (const Row& row : kRows) {
        // Counts beyond two digits or below zero show as their nearest two-digit value.
        const int count = std::clamp(pool.GetPower(row.power), 0, 99);
        // One mana is 15 columns and the bar is full at 10. A count of 7 draws 105 coloured
        // columns and the last 45 of the black bar; 12 fills all 150, and only the digits show the
        // rest.
        const int filled = std::min(count, 10) * 15;
        if (filled > 0) m_art.Picture(row.bar).Copy(*this, false, 0, kBarLeft, row.y, filled, kBarHeight, 0, 0);
        if (filled < kBarWidth) {
            black.Copy(*this, false, 0, kBarLeft + filled, row.y, kBarWidth - filled, kBarHeight, filled, 0);
        }
        // A single digit goes in the left place with the blank picture on its right: 7 shows as
        // "7" and blank, 12 as "1" and "2".
        const int tens = count / 10;
        const int units = count % 10;
        const CDIB& first = m_art.Picture("mana\\" + std::to_string(tens == 0 ? units : tens) + ".bmp");
        const CDIB& second =
            tens == 0 ? m_art.Picture("mana\\nomana.bmp") : m_art.Picture("mana\\" + std::to_string(units) + ".bmp");
        first.Copy(*this, false, 0, 203, row.y - 5, first.GetWidth(), first.GetHeight(), 0, 0);
        second.Copy(*this, false, 0, 216, row.y - 5, second.GetWidth(), second.GetHeight(), 0, 0);
    }
    m_host->InvalidateRect(kManaArea);
    m_host->RepaintNow();
}

// ---- Group sprites ----

bool CGameBoard::MakeGroupFrame(CGroup* group, const CGroupLook& look, int frame, CDIB& out) {
    if (!group) return false;
    const CDIB* source = nullptr;
    // A cutFrame of -2 follows the animation's frame; other values fix the frame, and a negative
    // one ends up as the strip's last.
    int index = look.cutFrame == -2 ? frame : look.cutFrame;
    bool mirrored = look.mirrored;
    bool shaded = false;
    CPlayer* owner = group->GetOwner();
    CPlayer* pictures = owner ? owner->GetSpriteOwner() : nullptr;
    if (!look.file.empty()) {
        source = &m_art.Picture(look.file);
    } else if (pictures && look.pictureIndex >= 3 && look.pictureIndex <= 14) {
        // The still pictures come out of the strips: 5 and 6 the first walking frames, 9 and
        // 10 the last attacking ones, 3, 4, 7 and 8 their mirrors, 11 to 14 shaded 3 to 6.
        int p = look.pictureIndex;
        if (p >= 11) {
            shaded = true;
            p -= 8;
        }
        // Index 12 becomes a shaded 4, then a mirrored 6, which is frame 0 of strip 16. Index 8
        // becomes a mirrored 10, the last frame of strip 18.
        mirrored = p == 3 || p == 4 || p == 7 || p == 8;
        if (mirrored) p += 2;
        const int strip = p == 5 ? 15 : p == 6 ? 16 : p == 9 ? 17 : 18;
        source = &m_art.Picture(pictures->GetPictureFile(strip));
        index = p == 5 || p == 6 ? 0 : -1;
    }
    if (!source) return false;
    const int frames = source->GetWidth() / kFrameWidth;
    const int h = source->GetHeight();
    if (frames <= 0 || h <= 0) return false;
    if (index < 0) index = frames - 1;
    // A frame past the end shows the last one: with five frames, a request for 7 gives index 4.
    index = std::min(index, frames - 1);
    if (!out.CreateImage(kFrameWidth, h)) return false;
    // A run-length strip is decoded first (its copy does not mirror); a 16-bit one is copied
    // from as it is.
    CDIB decoded;
    if (source->IsRunLength()) {
        if (!decoded.CopyFrom(*source)) return false;
        source = &decoded;
    }
    // A negative width makes the copy mirror the frame.
    source->Copy(out, false, 0, 0, 0, mirrored ? -kFrameWidth : kFrameWidth, h, index * kFrameWidth, 0);
    if (shaded && pictures) {
        const CDIB& shade = m_art.Picture(pictures->GetPictureFile(1));
        shade.DrawTransparent(out, true, 0, 0, shade.GetWidth(), shade.GetHeight(), 0, 0, true);
    }
    // The blocks are drawn after the shading, so they keep their full colour. There is one for
    // each counted member, 15 rows above the bottom edge.
    if (look.kind == 0 && owner) {
        const CDIB& block = m_art.Picture(owner->GetPictureFile(2));
        const int n = group->CountMembers();
        const int w = block.GetWidth();
        for (int i = 0; i < n && w > 0; ++i) {
            block.DrawTransparent(out, true, CGroup::ColourBlockX(i, n, w), h - 15, w, block.GetHeight(), 0, 0, true);
        }
    }
    return true;
}

auto CGameBoard::FindSprite(CGroup* group) {
    return std::find_if(m_sprites.begin(), m_sprites.end(), [group](const auto& e) { return e.first == group; });
}

CBoardSprite* CGameBoard::FindGroupSprite(CGroup* group) const {
    for (const auto& [g, sprite] : m_sprites) {
        if (g == group) return sprite.get();
    }
    return nullptr;
}

void CGameBoard::ShowGroupSprite(CGroup* group, const CGroupLook& look, int frame, plat::Point place) {
    CDIB picture;
    // A look that gives no picture hides the group's sprite instead of leaving an old frame
    // standing.
    if (!MakeGroupFrame(group, look, frame, picture)) {
        HideGroupSprite(group);
        return;
    }
    auto it = FindSprite(group);
    // A visible sprite is updated in place and moved only if its place changed. A hidden one is
    // removed and made anew from the current picture.
    if (it != m_sprites.end() && it->second->IsVisible()) {
        CBoardSprite& sprite = *it->second;
        sprite.SetFrame(picture, false);
        if (sprite.GetX() != place.x || sprite.GetY() != place.y) sprite.MoveTo(place.x, place.y, false);
        return;
    }
    if (it != m_sprites.end()) m_sprites.erase(it);
    auto sprite = std::make_unique<CBoardSprite>(this, picture, place.x, place.y, false);
    // The group's pointer serves as the owner mark by which SpritesBackToFront leaves out one
    // group's sprite.
    sprite->SetOwner(group);
    m_sprites.emplace_back(group, std::move(sprite));
}

void CGameBoard::HideGroupSprite(CGroup* group) {
    if (CBoardSprite* sprite = FindGroupSprite(group)) sprite->Hide();
}

void CGameBoard::DeleteGroupSprite(CGroup* group) {
    auto it = FindSprite(group);
    if (it == m_sprites.end()) return;
    // Taken out of the list first: its erase redraws the other sprites.
    std::unique_ptr<CBoardSprite> sprite = std::move(it->second);
    m_sprites.erase(it);
    sprite.reset();
}

// Each pass removes the entry it names, so the loop ends; working from the back spares moving the
// remaining entries.
void CGameBoard::DeleteAllSprites() {
    while (!m_sprites.empty()) DeleteGroupSprite(m_sprites.back().first);
}

bool CGameBoard::DrawSquareUnder(plat::Point point, CDIB& into, plat::Point origin) {
    // The point only decides whether there is a board square to draw; the area composed comes from
    // origin and the size of the target. When false is returned, the target is untouched.
    CSquare* centre = SquareAtPoint(point.x, point.y);
    if (!centre || !m_grid) return false;
    // Every square whose picture reaches into the area, back to front, as it is now: tall
    // pictures (trees, towers) rise into the area from squares two rows in front.
    Painter().ComposeArea(*m_grid, plat::Rect::fromXywh(origin.x, origin.y, into.GetWidth(), into.GetHeight()), into);
    return true;
}

std::vector<CBoardSprite*> CGameBoard::SpritesBackToFront(const void* owner) const {
    std::vector<CBoardSprite*> order;
    for (const auto& [group, sprite] : m_sprites) {
        // Sprites made by ShowGroupSprite carry a group as owner, so passing null leaves none of
        // them out.
        if (sprite->GetOwner() != owner && sprite->IsVisible()) order.push_back(sprite.get());
    }
    // A smaller y is further back, then a smaller x. The stable sort keeps list order for sprites
    // at the same place, so their overlap does not change from one redraw to the next.
    std::stable_sort(order.begin(), order.end(), [](const CBoardSprite* a, const CBoardSprite* b) {
        return a->GetY() != b->GetY() ? a->GetY() < b->GetY() : a->GetX() < b->GetX();
    });
    return order;
}

void CGameBoard::RedrawGroupSprites(const void* owner) {
    // Back to front, so that a group in front stays in front.
    for (CBoardSprite* sprite : SpritesBackToFront(owner)) sprite->Refresh();
}

void CGameBoard::RedrawSpritesOver(const plat::Rect& area) {
    // Sprites stand over every square. A sprite drawn again covers those behind it, so every
    // sprite in front that overlaps a redrawn one is drawn again too.
    const int shift = m_shifted ? kShift : 0;
    std::vector<plat::Rect> redrawn{area};
    for (CBoardSprite* sprite : SpritesBackToFront(nullptr)) {
        const plat::Rect r = plat::Rect::fromXywh(sprite->GetX() - shift, sprite->GetY(), sprite->GetWidth(),
                                                  sprite->GetHeight());
        // If the area touches sprite A, and B in front overlaps only A, B is still caught because
        // A's rectangle was added. One pass is enough, since the sprites come from back to front.
        if (std::none_of(redrawn.begin(), redrawn.end(), [&r](const plat::Rect& d) { return !d.intersect(r).empty(); }))
            continue;
        sprite->Refresh();
        redrawn.push_back(r);
    }
}
