/*
 * Drives a board sprite against a fake host and reads the board picture back pixel by pixel. The
 * host owns an 800 x 600 picture and answers the sprite's questions from plain fields, which a
 * test sets before the call that should notice them. Invalidated rectangles and redraw requests
 * are recorded in vectors. Frame pixels encode their column, so one pixel read tells both whether
 * the sprite was drawn there and from which column.
 */
#include "common/board_sprite.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::Pixel555;

// None of the three colours falls in 100 to 189, the values of a 90-column frame with base 100, so
// board, square and sprite cannot be confused.
constexpr Pixel555 kBoard = 0x1111;
constexpr Pixel555 kSquare = 0x2222;
constexpr Pixel555 kKey = 0x7C1F;

class FakeBoard : public CBoardSpriteHost {
public:
    FakeBoard() {
        board.CreateImage(800, 600);
        board.GetPixels()->fill(kBoard);
    }
    CDIB* GetBoardPicture() override { return hasBoard ? &board : nullptr; }
    bool IsDrawingSuspended() const override { return suspended; }
    bool IsBoardPushed() const override { return pushed; }
    void InvalidateBoard(const plat::Rect& r) override { invalidated.push_back(r); }
    // The point and the square are in board pixels, while into starts at origin. With origin (400,
    // 300) a square at (420, 320) is painted at (20, 20); the intersection keeps the loops inside
    // into.
    bool DrawSquareUnder(plat::Point point, CDIB& into, plat::Point origin) override {
        if (!square.contains(point)) return false;
        // The square as it is now, in the picture being restored.
        const plat::Rect r = square.offset(-origin.x, -origin.y).intersect(into.GetRect());
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) into.GetPixels()->set(x, y, kSquare);
        return true;
    }
    void RedrawGroupSprites(const void* owner) override { redraws.push_back(owner); }

    Pixel555 At(int x, int y) const { return board.GetPixels()->at(x, y); }

    CDIB board;
    bool hasBoard = true;
    bool suspended = false;
    bool pushed = false;
    plat::Rect square;  // where the board has a square (board picture pixels)
    std::vector<plat::Rect> invalidated;
    std::vector<const void*> redraws;
};

// A frame whose column c holds base + c, with a transparent top-left pixel.
void ColumnFrame(CDIB& frame, int width, int height, int base) {
    // On failure ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE(frame.CreateImage(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.GetPixels()->set(x, y, static_cast<Pixel555>(base + x));
    frame.GetPixels()->set(0, 0, kKey);
}

TEST(BoardSpriteTest, DrawingStaysInsideTheBoardArea) {
    // The visible area starts at column 232 and row 165. With x 200, the first 232 - 200 = 32
    // columns are cut and the last lands on 200 + 89 = 289. With the panel open, 700 becomes 700 -
    // 226 = 474, and 474 + 90 = 564 is cut at 558, so 557 is the last column.
    struct Case {
        const char* name;
        int x, y;
        bool pushed;
        int firstBoardX;   // -1: nothing drawn
        int firstColumn;   // the sprite column drawn there
        int lastBoardX;    // the last board column drawn
        int firstBoardY;
        int firstRow;
    };
    const Case cases[] = {
        {"left of the board: the left 32 columns are cut", 200, 300, false, 232, 32, 289, 300, 0},
        {"above the board: the top rows are cut", 300, 100, false, 300, 0, 389, 165, 65},
        {"side panel open: drawn 226 further left, cut at 558", 700, 300, true, 474, 0, 557, 300, 0},
        {"side panel open: right of 558 is not drawn", 800, 300, true, -1, 0, 0, 0, 0},
        {"side panel open: left of the board after the shift", 400, 300, true, 232, 58, 263, 300, 0},
        {"negative position", -50, -50, false, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard host;
        host.pushed = c.pushed;
        CDIB frame;
        ColumnFrame(frame, 90, 90, 100);
        CBoardSprite sprite(&host, frame, c.x, c.y, false);
        // The reported position is the one given: the shift for an open panel affects drawing
        // only.
        EXPECT_EQ(sprite.GetX(), c.x);
        if (c.firstBoardX < 0) {
            const plat::Surface& b = *host.board.GetPixels();
            EXPECT_TRUE(std::all_of(b.data(), b.data() + 800 * 600, [](Pixel555 p) { return p == kBoard; }));
            continue;
        }
        // Ten rows down avoids the key pixel at the frame's top-left, which would read as board.
        const int y = c.firstBoardY + 10;
        EXPECT_EQ(host.At(c.firstBoardX - 1, y), kBoard);
        EXPECT_EQ(host.At(c.firstBoardX, y), 100 + c.firstColumn);
        EXPECT_EQ(host.At(c.lastBoardX, y), 100 + c.firstColumn + (c.lastBoardX - c.firstBoardX));
        EXPECT_EQ(host.At(c.lastBoardX + 1, y), kBoard);
        EXPECT_EQ(host.At(c.firstBoardX + 5, c.firstBoardY - 1), kBoard);
        EXPECT_NE(host.At(c.firstBoardX + 5, c.firstBoardY), kBoard);
        ASSERT_FALSE(host.invalidated.empty());
        EXPECT_EQ(host.invalidated.back().left, c.firstBoardX);
        // The right edge of a rectangle is exclusive, hence one past the last column drawn.
        EXPECT_EQ(host.invalidated.back().right, c.lastBoardX + 1);
    }
}

TEST(BoardSpriteTest, FramesAreCentredAndTheirKeyLeftOut) {
    FakeBoard host;
    CDIB frame;
    ColumnFrame(frame, 30, 20, 100);
    CBoardSprite sprite(&host, frame, 300, 300, true);
    // Centring puts the 90 x 90 square half its size before the point: 300 - 45 = 255.
    EXPECT_EQ(sprite.GetX(), 255);
    EXPECT_EQ(sprite.GetY(), 255);
    // The frame sits at (30, 35) in the 90 x 90 square; around it the sprite is transparent.
    EXPECT_EQ(host.At(255 + 30 + 1, 255 + 35), 101);
    EXPECT_EQ(host.At(255 + 30, 255 + 35), kBoard);  // the frame's own key
    EXPECT_EQ(host.At(255 + 29, 255 + 40), kBoard);
    EXPECT_EQ(host.At(255 + 60, 255 + 40), kBoard);
}

TEST(BoardSpriteTest, HideShowAndMoveRestoreTheBoard) {
    FakeBoard host;
    CDIB frame;
    ColumnFrame(frame, 90, 90, 100);
    int owner = 0;
    CBoardSprite sprite(&host, frame, 400, 300, false);
    sprite.SetOwner(&owner);
    // The square under the sprite's centre changed since the background was saved.
    host.square = plat::Rect::fromXywh(420, 320, 60, 40);

    sprite.Hide();
    sprite.Hide();
    ASSERT_EQ(host.redraws.size(), 1u);  // erased once
    EXPECT_EQ(host.redraws[0], &owner);  // the others' sprites, not its own
    EXPECT_FALSE(sprite.IsVisible());
    EXPECT_EQ(host.At(410, 310), kBoard);
    // (430, 330) lies in the changed square and comes from DrawSquareUnder; (410, 310) lies
    // outside it and comes from the saved background.
    EXPECT_EQ(host.At(430, 330), kSquare);  // the board as it is now

    sprite.MoveTo(100, 100, false);  // hidden: nothing happens
    EXPECT_EQ(sprite.GetX(), 400);
    sprite.Show();
    EXPECT_TRUE(sprite.IsVisible());
    EXPECT_EQ(host.At(410, 310), 110);
    const std::size_t invalidations = host.invalidated.size();
    sprite.Show();  // already shown
    EXPECT_EQ(host.invalidated.size(), invalidations);

    sprite.MoveTo(500, 400, true);
    EXPECT_EQ(sprite.GetX(), 455);
    EXPECT_EQ(host.At(410, 310), kBoard);
    EXPECT_EQ(host.At(430, 330), kSquare);
    // Centred on (500, 400), the sprite starts at (455, 355), so this pixel is its column 1: 100 +
    // 1.
    EXPECT_EQ(host.At(456, 356), 101);

    host.suspended = true;
    sprite.MoveTo(600, 400, false);  // positions change, the board does not
    EXPECT_EQ(sprite.GetX(), 600);
    EXPECT_EQ(host.At(456, 356), 101);
}

}  // namespace
