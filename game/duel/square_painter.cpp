/*
 * Paints the duel board's squares into one board picture, back to front. Drawing a square composes
 * its layers in a borrowed scratch picture, lays the squares in front over it, copies the result
 * to the board and then has the groups there redrawn. Art comes from a cache keyed by file name,
 * frames from the animator, and a frame moves on only when the draw flags carry a tick. Squares
 * behind are redrawn without flags, so one tick does not move a frame twice. A whole board is
 * planned first, so that a square is drawn just where its last draw would fall.
 */
#include "game/duel/square_painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "common/directories.h"
#include "game/duel/creature_bar.h"
#include "game/duel/square_animator.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace {

// Territory outline edges by highlight bit, in drawing order.
constexpr std::array<std::pair<int, const char*>, 8> kOutlineEdges{{
    {2, "squares\\hiTopL1.bmp"},
    {4, "squares\\hiBtmL1.bmp"},
    {8, "squares\\hiTopR1.bmp"},
    {16, "squares\\hiBtmR1.bmp"},
    {32, "squares\\hiTopL2.bmp"},
    {64, "squares\\hiBtmL2.bmp"},
    {128, "squares\\hiTopR2.bmp"},
    {256, "squares\\hiBtmR2.bmp"},
}};

// The castle's five pieces: mask, source x and whether the region is taken from the top
// (the two squares behind carry everything above their bases).
struct CastlePiece {
    int mask;
    int sourceX;
    int sourceYFromBottom;  // source y = H - this; -1 for row 0
    bool fromTop;
};
// Indexed by castle part minus 1, in step with the toCastle table in DrawCastlePart. Part 2, for
// example, is the second row: mask 14, source x 0, taken from the top.
constexpr std::array<CastlePiece, 5> kCastlePieces{{
    {17, 40, 60, false},
    {14, 0, -1, true},
    {13, 0, 40, false},
    {16, 80, -1, true},
    {15, 80, 40, false},
}};

// The three squares behind a square, in the order a full redraw repaints them.
constexpr std::array<std::pair<int, int>, 3> kBehind{{{-1, 0}, {-1, -1}, {0, -1}}};

// A type listed here needs a strip in DrawTerrain's table, which is read with the type as index.
bool Animated(TerrainType type) {
    return type == kTerrainForest || type == kTerrainWater || type == kTerrainVolcano || type == kTerrainSwamp ||
           type == kTerrainMountain || type == kTerrainDesert;
}

// Gives null past the board's edge, for a square that is not on the board and for a square without
// a grid, so callers test the result instead of the coordinates.
CSquare* NeighbourOf(const CSquare* square, int dx, int dy) {
    CSquareGrid* grid = square->GetGrid();
    if (!grid) return nullptr;
    CSquare* n = grid->GetSquare(square->GetX() + dx, square->GetY() + dy);
    return n && n->IsOnBoard() ? n : nullptr;
}

}  // namespace

// ---- CBoardArt ----

std::string CBoardArt::BoardPictureFile(int index) {
    switch (index) {
        case 0: return "groups\\no.bmp";
        case 1: return "groups\\huh.bmp";
        case 3: return "squares\\sqr_hi.bmp";
        case 4: return "squares\\sqr_move.bmp";
        case 5: return "squares\\sqr-terr-hi.bmp";
        case 8: return "structrs\\town1.bmp";
        case 9: return "structrs\\town2.bmp";
        case 10: return "structrs\\town-neutral.bmp";
        case 11: return "structrs\\town1rec.bmp";
        case 12: return "structrs\\town2rec.bmp";
        case 13: return "structrs\\SWFortressMask.bmp";
        case 14: return "structrs\\NWFortressMask.bmp";
        case 15: return "structrs\\SEFortressMask.bmp";
        case 16: return "structrs\\NEFortressMask.bmp";
        case 17: return "structrs\\CentralFortressMask.bmp";
        // Index 2, the plain square that DrawTerrain asks for, ends here, as does a number without
        // a picture of its own.
        default: return "squares\\sqr_pln.bmp";
    }
}

// A file that is not found is cached as an empty picture, so the directories are searched once per
// name. The pictures sit behind pointers, so a returned reference outlives later additions to the
// cache.
const CDIB& CBoardArt::Picture(const std::string& file) {
    auto it = m_pictures.find(file);
    if (it != m_pictures.end()) return *it->second;
    auto dib = std::make_unique<CDIB>();
    const std::array<int, 1> dirs{QM_Misc::kBitmapDir};
    const std::string path = QM_Misc::FindFileInDirectories(dirs, file);
    if (!path.empty()) dib->Load(path);
    return *m_pictures.emplace(file, std::move(dib)).first->second;
}

void CBoardArt::SetPicture(const std::string& file, const plat::Surface& pixels) {
    auto dib = std::make_unique<CDIB>();
    if (dib->CreateImage(pixels.width(), pixels.height())) *dib->GetPixels() = pixels;
    // Replaces the cached picture and destroys the old one, so a reference taken from Picture for
    // this file must not be kept across the call. If the image could not be created, an empty
    // picture is stored.
    m_pictures[file] = std::move(dib);
}

CBoardArt& CBoardArt::Shared() {
    static CBoardArt art;
    return art;
}

// ---- CSquarePainter ----

CSquarePainter::CSquarePainter(CDIB& board, CBoardArt& art, CSquareAnimator& animator)
    : m_board(board), m_art(art), m_animator(animator) {}

// A step in x goes 40 right and 20 down, a step in y 40 left and 20 down. Unshifted, square (4, 0)
// gives (400, 0) and (5, 5) gives (240, 120). The point leaves out the board's left and top
// offsets, which callers add; (-1, -1) means the square is not on the board.
plat::Point CSquarePainter::ScreenPoint(const CSquare* square, bool shifted) {
    if (!square || !square->IsOnBoard()) return {-1, -1};
    const int x = square->GetX();
    const int y = square->GetY();
    return {(x - y + 6) * 40 - (shifted ? kBoardShift : 0), (x + y - 4) * 20};
}

// The top left corner of the square's whole picture, which is taller than its base. The picture's
// bottom is what is fixed: for (4, 0) it lies at row 242, whatever kHeight is. The coordinates are
// not checked against the board.
plat::Point CSquarePainter::PicturePlace(int x, int y, bool shifted) {
    return {(x - y + 6) * 40 - (shifted ? kBoardShift : 0) + kBoardLeft, (x + y - 4) * 20 + 242 - kHeight};
}

plat::Point CSquarePainter::CanonicalPicturePlace(int cx, int cy, bool firstSeat, bool shifted) {
    // The other seat sees the board mirrored, so its coordinates are turned before the local
    // formula applies.
    const plat::Point local = firstSeat ? plat::Point{cx, cy} : CSquareGrid::Mirror(cx, cy);
    return PicturePlace(local.x, local.y, shifted);
}

bool CSquarePainter::GridBusy(const CSquare* square) const {
    return square->GetGrid() && square->GetGrid()->IsBusy();
}

void CSquarePainter::DrawAtBase(const CDIB& source, int u, int v, CDIB& picture) const {
    // The source's top row goes to the top of the base, moved down by v: -2 lifts it two rows.
    const int top = v + picture.GetHeight() - kBaseHeight;
    source.DrawTransparent(picture, true, u, top, source.GetWidth(), source.GetHeight(), 0, 0, true);
}

// Tells whether a square's picture needs repainting over the squares behind it. Water and desert
// are animated but stay flat, so they do not count by terrain. The pending marker counts only on
// request, because the choice of highlight picture must not change when a spell is marked.
bool CSquarePainter::DrawsOverNeighbours(CSquare* square, bool countPending) {
    const TerrainType type = square->GetTerrainType();
    if (type == kTerrainMountain || type == kTerrainForest || type == kTerrainSwamp || type == kTerrainVolcano) {
        return true;
    }
    std::string overlay;
    CSpellList* attached = square->GetAttachedHead();
    if (square->GetCastlePart() != 0 || (attached && attached->FindSquareOverlay(overlay))) return true;
    if (square->GetStructureKind() == kStructureTown && square->GetStructure()) return true;
    if (countPending && square->GetPendingSpells()) return true;
    return square->GetArrows() != 0;
}

void CSquarePainter::DrawTerrain(CSquare* square, int flags, CDIB& picture) {
    const TerrainType type = square->GetTerrainType();
    const bool advance = (flags & kDrawTerrainTick) != 0;
    // An animated terrain takes this branch even at rest, since its resting look is a frame of the
    // strip and not a plain picture.
    if (advance || square->TerrainChannel().timerId != -1 || Animated(type)) {
        std::string strip;
        int frame = 0;
        if (!m_animator.NextFrame(square, kTerrainChannel, advance, strip, frame) && Animated(type)) {
            // A terrain that never played its cast shows its strip's last look.
            CAnimationChannel& channel = square->TerrainChannel();
            // Indexed by the terrain type, not the cast kind: the water strip is at 2 here, while
            // the cast kinds have it at 4. The null rows stand for types that Animated leaves out.
            static const char* const kStrips[] = {nullptr,
                                                  "squares\\animate\\ani_pine.bmp",
                                                  "squares\\animate\\ani_wtrs.bmp",
                                                  "squares\\animate\\ani_mtn.bmp",
                                                  "squares\\animate\\ani_desert.bmp",
                                                  "squares\\animate\\ani_volc.bmp",
                                                  nullptr,
                                                  "squares\\animate\\ani_swamp.bmp"};
            strip = kStrips[type];
            // Stored in the channel so that the next draw gets the frame from NextFrame. With 8
            // frames the resting frame is 7, where a cast played once also ends.
            channel.strip = strip;
            channel.frameCount = m_art.Picture(strip).GetWidth() / kWidth;
            frame = std::max(channel.frameCount - 1, 0);
            channel.frame = frame;
        }
        if (!strip.empty()) {
            const CDIB& art = m_art.Picture(strip);
            const int h = art.GetHeight();
            // Aligned to the picture's bottom, so a tall strip rises above the base. The frame
            // width must agree with the animator's 80, which sets the frame count: frame 3 starts
            // at column 240.
            art.DrawTransparent(picture, true, 0, picture.GetHeight() - h, kWidth, h, frame * kWidth, 0, true);
        }
        return;
    }
    std::string file;
    CSpellList* attached = square->GetAttachedHead();
    if (attached && attached->FindSquarePicture(file)) {
        DrawAtBase(m_art.Picture(file), 0, 0, picture);
    } else if (square->GetCastlePart() == 0) {
        // A castle square gets no plain ground; Draw repaints the squares behind it to fill what
        // shows through.
        const CDIB& plain = m_art.BoardPicture(2);
        plain.DrawTransparent(picture, true, 0, picture.GetHeight() - kBaseHeight, kWidth, kBaseHeight, 0, 0, true);
    }
}

void CSquarePainter::DrawCastlePart(CSquare* square, CDIB& picture, int part) {
    if (part < 1 || part > 5) return;
    // The step from a part's square to the castle square, by part minus 1. Part 2 lies at the
    // castle's x - 1, so its step is +1 in x.
    static const plat::Point toCastle[] = {{0, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 0}};
    const plat::Point d = toCastle[part - 1];
    CSquare* castle = d.x == 0 && d.y == 0 ? square : NeighbourOf(square, d.x, d.y);
    CStructure* structure = castle ? castle->GetStructure() : nullptr;
    CPlayer* owner = structure ? structure->GetOwner() : nullptr;
    // Without an owner there is no house picture to cut from, so the part is left undrawn.
    if (!owner) return;
    std::string litFile;
    if (owner == GetDuelServices().GetLocalPlayer() && structure->CountAvailableRecruits() >= 1) {
        const std::string name = owner->GetHousePictureName();
        // Swaps the four-character ending for the lit one: "keep.bmp" would give
        // "structrs\keep-h.bmp". The length test keeps the subtraction from wrapping round on a
        // short name.
        if (name.size() > 4) litFile = "structrs\\" + name.substr(0, name.size() - 4) + "-h.bmp";
    }
    const CastlePiece& piece = kCastlePieces[static_cast<std::size_t>(part - 1)];
    // The castle, lit where it can recruit, with the piece's mask over it: made once per
    // picture, light and piece, since castle squares are drawn again with every change near them.
    std::unique_ptr<CDIB>& masked = m_castlePieces[{owner->GetPictureFile(0), litFile, part}];
    if (!masked) {
        auto made = std::make_unique<CDIB>();
        // On failure the map entry stays null, so the next draw tries again.
        if (!made->CopyFrom(m_art.Picture(owner->GetPictureFile(0)))) return;
        if (!litFile.empty()) {
            const CDIB& lit = m_art.Picture(litFile);
            // The light goes on before the mask; the other way round it would paint over what the
            // mask hides.
            lit.DrawTransparent(*made, true, 0, 0, lit.GetWidth(), lit.GetHeight(), 0, 0, true);
        }
        const CDIB& mask = m_art.BoardPicture(piece.mask);
        mask.DrawTransparent(*made, true, 0, 0, mask.GetWidth(), mask.GetHeight(), 0, 0, true);
        masked = std::move(made);
    }
    const CDIB& c = *masked;
    const int H = c.GetHeight();
    const int P = picture.GetHeight();
    const int row = piece.fromTop ? std::max(P + kBaseHeight - H, 0) : P - kBaseHeight;
    // The source rows follow the squares' places on screen. For a castle 120 high, the castle's
    // own square reads from row 60 and the two in front from row 80, the 20 rows that lie between
    // neighbouring squares. The two behind read from row 0 and move their target row instead, so
    // that their bases line up.
    const int sy = piece.fromTop ? 0 : H - piece.sourceYFromBottom;
    c.DrawTransparent(picture, true, 0, row, kWidth, P - row, piece.sourceX, sy, true);
}

// The four bits all concern the neighbour at x - 1 or y - 1, so an arrow between two squares is
// drawn by the one in front, whose picture comes later. Origin and destination follow the
// direction of the move, since the sharing test is asked of the origin. A missing neighbour gives
// the refused arrow.
void CSquarePainter::DrawArrow(CSquare* square, CDIB& picture, int bit) {
    CSquare* origin = square;
    CSquare* destination = nullptr;
    const char* allowed = nullptr;
    const char* refused = nullptr;
    int v = -2;
    switch (bit) {
        case kArrowToYMinus:
            destination = NeighbourOf(square, 0, -1);
            allowed = "squares\\ne_arrow.bmp";
            refused = "squares\\no_nearrow.bmp";
            break;
        case kArrowToXMinus:
            destination = NeighbourOf(square, -1, 0);
            allowed = "squares\\nw_arrow.bmp";
            refused = "squares\\no_nwarrow.bmp";
            break;
        case kArrowFromXMinus:
            origin = NeighbourOf(square, -1, 0);
            destination = square;
            allowed = "squares\\se_arrow.bmp";
            refused = "squares\\no_searrow.bmp";
            v = -4;
            break;
        default:
            origin = NeighbourOf(square, 0, -1);
            destination = square;
            allowed = "squares\\sw_arrow.bmp";
            refused = "squares\\no_swarrow.bmp";
            v = -4;
            break;
    }
    const bool ok = origin && destination && origin->CanGroupsShare(destination);
    DrawAtBase(m_art.Picture(ok ? allowed : refused), 0, v, picture);
}

// Stacks the square's own layers from the ground up, so the order of the steps decides what covers
// what. It does not touch the board or the neighbours, but a tick flag moves a channel's frame, so
// a tick should be composed once.
void CSquarePainter::Compose(CSquare* square, int flags, CDIB& picture) {
    DrawTerrain(square, flags, picture);
    if (square->GetCastlePart() != 0) DrawCastlePart(square, picture, square->GetCastlePart());

    std::string strip;
    int frame = 0;
    if ((flags & kDrawChannelBTick) != 0) {
        // Channel B is not shown, but its frames move so a once-animation on it ends.
        m_animator.NextFrame(square, kChannelB, true, strip, frame);
    }
    // While channel A runs, its strip stands in for the town picture. The flag is tested as well,
    // because the tick that ends the animation clears the timer id and its last frame must still
    // be drawn.
    const bool channelA = (flags & kDrawChannelATick) != 0 || square->ChannelA().timerId != -1;
    if (channelA) {
        if (m_animator.NextFrame(square, kChannelA, (flags & kDrawChannelATick) != 0, strip, frame)) {
            const CDIB& art = m_art.Picture(strip);
            const int h = art.GetHeight();
            art.DrawTransparent(picture, true, 0, picture.GetHeight() - h, kWidth, h, frame * kWidth, 0, true);
        }
    } else if (square->GetStructureKind() == kStructureTown && square->GetStructure()) {
        DrawAtBase(m_art.BoardPicture(square->GetStructure()->GetBoardPicture()), 0, 0, picture);
    }

    CSpellList* attached = square->GetAttachedHead();
    std::string file;
    if (attached && attached->FindSquareOverlay(file)) DrawAtBase(m_art.Picture(file), 0, 0, picture);
    if (attached && attached->HasMarkedSquare()) {
        const TerrainType type = square->GetTerrainType();
        const bool raised = type == kTerrainMountain || type == kTerrainForest || type == kTerrainVolcano;
        DrawAtBase(m_art.Picture(raised ? "squares\\sqr_terr_e.bmp" : "squares\\sqr_e.bmp"), 0, 0, picture);
    }
    if ((square->GetHighlight() & 1) != 0 || (flags & kDrawFighting) != 0) {
        // Raised squares take picture 5 and flat ones picture 3.
        const CDIB& hi = m_art.BoardPicture(DrawsOverNeighbours(square, false) ? 5 : 3);
        hi.DrawTransparent(picture, true, 0, picture.GetHeight() - kBaseHeight, kWidth, kBaseHeight, 0, 0, true);
    }
    for (const auto& [bit, edge] : kOutlineEdges) {
        // Bits add up: a highlight of 18 is 2 + 16 and draws the hiTopL1 and hiBtmR1 edges. Bit 1
        // is the whole-square highlight handled above.
        if ((square->GetHighlight() & bit) != 0) DrawAtBase(m_art.Picture(edge), 0, 0, picture);
    }
    if (square->IsMoveTarget()) DrawAtBase(m_art.BoardPicture(4), 0, 0, picture);
    for (int bit : {kArrowToYMinus, kArrowToXMinus, kArrowFromXMinus, kArrowFromYMinus}) {
        if ((square->GetArrows() & bit) != 0) DrawArrow(square, picture, bit);
    }
    if (CSpellList* pending = square->GetPendingSpells()) {
        // The count picks the file: three pending spells show spellmarker3.bmp.
        DrawAtBase(m_art.Picture("squares\\spellmarker" + std::to_string(pending->Count()) + ".bmp"), 18, 1,
                   picture);
    }
    // A star for each recruit ordered here this turn, until the turn's orders make it: at the
    // top of the square's picture, over the group standing there.
    const int recruits = CCreatureBar::CountPendingRecruits(square);
    const CDIB& star = m_art.Picture("nations\\star.bmp");
    for (int i = 0; i < recruits && star.IsValid(); ++i)
        star.DrawTransparent(picture, true, 4 + (i % 4) * (star.GetWidth() + 1), 2 + (i / 4) * (star.GetHeight() + 1),
                             star.GetWidth(), star.GetHeight(), 0, 0, true);
}

// Takes a spare picture from the painter's pool or makes a new one. Draws nest, since a square
// composes those in front and may redraw those behind, so one shared buffer would be overwritten
// in mid-use; the pool grows to the deepest nesting and is then reused. Ready must be tested
// before drawing.
CSquarePainter::ScratchPicture::ScratchPicture(CSquarePainter& painter) : m_painter(painter) {
    auto& spare = painter.m_sparePictures;
    if (spare.empty()) {
        m_picture = std::make_unique<CDIB>();
    } else {
        m_picture = std::move(spare.back());
        spare.pop_back();
    }
    m_ready = m_picture->CreateImage(kWidth, kHeight);
}

// The picture goes back to the pool even when CreateImage failed. The painter must outlive the
// scratch picture.
CSquarePainter::ScratchPicture::~ScratchPicture() { m_painter.m_sparePictures.push_back(std::move(m_picture)); }

void CSquarePainter::Draw(CSquare* square, int flags) {
    if (!square || !square->IsOnBoard()) return;
    ScratchPicture scratch(*this);
    if (!scratch.Ready()) return;
    CDIB& picture = *scratch;
    if ((flags & kDrawFull) != 0) DrawBoardEdges(square);
    // Comes before the squares behind are redrawn: they compose this square over themselves, and
    // by then its frame has already moved on.
    Compose(square, flags, picture);
    // A castle piece has no ground of its own: what shows through it is the squares behind,
    // drawn again as they are now.
    if ((flags & (kDrawFull | kDrawTerrainTick)) != 0 || square->GetCastlePart() != 0) RedrawSquaresBehind(square);
    // Without this the copy to the board below would cover the parts of the front squares that
    // rise into this picture.
    ComposeSquaresInFront(square, picture);
    const plat::Point at = PicturePlace(square->GetX(), square->GetY(), m_shifted);
    picture.DrawTransparent(m_board, true, at.x, at.y, kWidth, kHeight, 0, 0, true);
    const plat::Rect drawn{at.x, at.y, at.x + kWidth, at.y + kHeight};
    if (m_invalidate) m_invalidate(drawn);
    if (m_redrawSpritesOver) {
        m_redrawSpritesOver(drawn);
        // The sprite routine has been given the whole rectangle, so the single group redraws below
        // are left out.
        return;
    }
    if (m_redrawGroup && square->HasGroup()) m_redrawGroup(square->GetGroup());
    RedrawGroupsInFront(square);
}

// Draws with no flags, so it stops after one step unless a castle square lies behind, which
// redraws its own squares behind in turn. Each step lowers x or y, so the chain ends at the
// board's edge.
void CSquarePainter::RedrawSquaresBehind(CSquare* square) {
    for (auto [dx, dy] : kBehind) {
        if (CSquare* behind = NeighbourOf(square, dx, dy)) Draw(behind, 0);
    }
}

// Composes part of the board into another picture, in that picture's own coordinates, leaving the
// board as it is. Squares go by rising x + y, so later ones cover earlier ones and no separate
// pass for the squares in front is needed. Flag 0 keeps the animations where they are.
void CSquarePainter::ComposeArea(CSquareGrid& grid, const plat::Rect& area, CDIB& into) {
    for (int sum = 0; sum <= 2 * (CSquareGrid::kSize - 1); ++sum) {
        for (int x = 0; x < CSquareGrid::kSize; ++x) {
            CSquare* square = grid.GetSquare(x, sum - x);
            if (!square || !square->IsOnBoard()) continue;
            const plat::Point at = PicturePlace(square->GetX(), square->GetY(), m_shifted);
            if (area.intersect(plat::Rect::fromXywh(at.x, at.y, kWidth, kHeight)).empty()) continue;
            ScratchPicture picture(*this);
            if (!picture.Ready()) continue;
            Compose(square, 0, *picture);
            // Board position minus the area's corner: a square at 300 in an area starting at 280
            // lands at 20.
            picture->DrawTransparent(into, true, at.x - area.left, at.y - area.top, kWidth, kHeight, 0, 0, true);
        }
    }
}

void CSquarePainter::ComposeSquaresInFront(CSquare* square, CDIB& picture) {
    if (GridBusy(square)) return;
    // Back to front: the three squares in front, then the three a row further, whose trees
    // and towers rise into this picture's lowest rows.
    constexpr std::array<std::pair<int, int>, 6> kInFront{{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}};
    for (auto [dx, dy] : kInFront) {
        CSquare* front = NeighbourOf(square, dx, dy);
        // The two beside in front are drawn after this square in a full repaint, flat or not.
        const bool beside = dx + dy == 1;
        // Further squares are composed only when something on them rises above their base, which
        // saves work on flat ground.
        if (!front || (!beside && !DrawsOverNeighbours(front, true))) continue;
        ScratchPicture scratch(*this);
        if (!scratch.Ready()) continue;
        CDIB& t = *scratch;
        Compose(front, 0, t);
        // The front picture's place in this one, and the part of it that falls inside.
        const int tx = (dx - dy) * (kWidth / 2);
        const int ty = (dx + dy) * (kBaseHeight / 2);
        const int w = kWidth - std::abs(tx);
        const int h = picture.GetHeight() - ty;
        if (w <= 0 || h <= 0) continue;
        // For the square at (0, 1) and a width of 80, tx is -40: its columns from 40 on land at
        // column 0, 40 wide. For (1, 0), tx is 40 and its columns from 0 land at column 40.
        t.DrawTransparent(picture, true, std::max(tx, 0), ty, w, h, std::max(-tx, 0), 0, true);
    }
}

// Runs after the square's own group is redrawn, so that groups standing nearer the viewer come out
// on top.
void CSquarePainter::RedrawGroupsInFront(CSquare* square) {
    if (GridBusy(square) || !m_redrawGroup) return;
    for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        CSquare* front = NeighbourOf(square, dx, dy);
        if (front && front->HasGroup()) m_redrawGroup(front->GetGroup());
    }
}

// Picks the frame picture beside a square: 1 top, 2 left, 3 right, 0 none. The top is tested first
// and reaches lower on the right, so (720, 250) gives 1, (720, 300) gives 3, (240, 300) gives 2
// and (400, 300) gives 0.
int CSquarePainter::EdgeBranch(int x, int y) {
    if (y < 230 || (x >= 701 && y < 265)) return 1;
    if (x < 250) return 2;
    if (x >= 706) return 3;
    return 0;
}

void CSquarePainter::DrawBoardEdges(CSquare* square) {
    if (!square || !square->IsOnBoard() || GridBusy(square)) return;
    const plat::Point p = ScreenPoint(square, m_shifted);
    const int x = p.x + kBoardLeft;
    const int y = p.y + 202;
    switch (EdgeBranch(x, y)) {
        case 1: {
            const CDIB& top = m_art.Picture("intrface\\game\\topboard.bmp");
            // The source moves with the target, so the frame picture stays fixed on the board: x
            // 400 reads from column 176, which puts column 0 at 224.
            top.DrawTransparent(m_board, true, x, 162, kWidth, top.GetHeight(), x - 224, 0, true);
            break;
        }
        case 2: {
            const CDIB& left = m_art.Picture("intrface\\game\\leftboard.bmp");
            // The same in rows: y 302 writes at 252 and reads from row 55, so the picture's row 0
            // belongs at 197. On the right side it belongs at 209.
            left.DrawTransparent(m_board, true, 232, y - 50, left.GetWidth(), kHeight, 0, y - 247, true);
            break;
        }
        case 3: {
            const CDIB& right = m_art.Picture("intrface\\game\\rightboard.bmp");
            right.DrawTransparent(m_board, true, 752, y - 50, right.GetWidth(), kHeight, 0, y - 259, true);
            break;
        }
        default: break;
    }
}

void CSquarePainter::DrawBoard(CSquareGrid& grid) {
    // Drawing every square in full, back to front (rows of equal x + y lie side by side on
    // the screen), draws each square several times: the squares in front repaint the squares
    // behind them. Only a square's last draw shows, so the same picture comes from the board
    // edges where they fall and each square drawn once where its last draw falls - a third
    // of the work.
    struct Step {
        CSquare* square;
        bool edges;
    };
    std::vector<Step> steps;
    // Holds the index of the latest planned draw of each square. The zeros do no harm, because
    // step 0 is an edge step.
    std::array<std::size_t, CSquareGrid::kSize * CSquareGrid::kSize> last{};
    const auto cell = [](const CSquare* square) {
        return static_cast<std::size_t>(square->GetX() * CSquareGrid::kSize + square->GetY());
    };
    const auto drawn = [&](CSquare* square) {
        last[cell(square)] = steps.size();
        steps.push_back({square, false});
    };
    for (int sum = 0; sum <= 2 * (CSquareGrid::kSize - 1); ++sum) {
        for (int x = 0; x < CSquareGrid::kSize; ++x) {
            CSquare* square = grid.GetSquare(x, sum - x);
            if (!square || !square->IsOnBoard()) continue;
            // Edges go before the squares behind and the square itself, the same order as in a
            // full Draw, so the squares cover them.
            steps.push_back({square, true});
            for (auto [dx, dy] : kBehind) {
                // With all squares present, (3, 3) is planned for itself, again for its neighbours
                // in front and finally for (4, 4); that last entry is the one kept.
                if (CSquare* behind = NeighbourOf(square, dx, dy)) drawn(behind);
            }
            drawn(square);
        }
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        CSquare* square = steps[i].square;
        if (steps[i].edges) {
            // Edge steps are not thinned out like the draws; each is carried out at its place in
            // the plan.
            DrawBoardEdges(square);
        } else if (last[cell(square)] == i) {
            // Flag 0 leaves out the edges and the squares behind, since the plan has them already;
            // castle squares still redraw what lies behind them.
            Draw(square, 0);
        }
    }
}
