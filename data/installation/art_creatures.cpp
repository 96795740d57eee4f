// Recruits of the twelve nations and the monsters of the summoning cards:
// each nation is a figure with its own build, colours and marks; each monster
// has a body plan of its own, so the two kinds are told apart at a glance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/installation/art.h"

namespace orv::data {
namespace {

// Wolf, Bull and Bird start from the same plain disc as Round and Skull and get a snout added
// afterwards; only Box and Hood replace the disc with another shape.
enum class Head { Round, Wolf, Bull, Skull, Box, Hood, Bird };

// Bit flags joined with | in a build and tested one by one in humanoid. Some combinations have a
// winner: a club hides a sword and a sword hides a bow, kFloat is tested before kRobe, and kHelmet
// suppresses kEars.
enum Feature : unsigned {
    kOneEye = 1u << 0,
    kBeard = 1u << 1,
    kHelmet = 1u << 2,
    kEars = 1u << 3,
    kWings = 1u << 4,
    kHorns = 1u << 5,
    kTail = 1u << 6,
    kGoatLegs = 1u << 7,
    kHalo = 1u << 8,
    kGlowEyes = 1u << 9,
    kShield = 1u << 10,
    kClub = 1u << 11,
    kBow = 1u << 12,
    kRobe = 1u << 13,
    kFloat = 1u << 14,  // no legs: a trailing wisp
    kRibs = 1u << 15,
    kPatches = 1u << 16,
    kTurban = 1u << 17,
    kSword = 1u << 18,
    kFire = 1u << 19,
};

// The proportions and colours that humanoid turns into a figure. Height is a share of the box
// height and sets the scale of the whole body, while width only multiplies the body width derived
// from that scale, so a wide figure does not become taller.
struct Build {
    double height = 1.0;  // of the box
    double width = 1.0;   // bulk
    Head head = Head::Round;
    unsigned features = 0;
    Pixel555 skin = ink(220, 180, 140);
    Pixel555 cloth = ink(120, 120, 160);
    // Serves several details at once: sword metal, shield, helmet, turban, one of the patches,
    // glowing eyes and the visor of a box head. The other body plans take it mostly for eyes and
    // small highlights, so changing it can recolour more than one part.
    Pixel555 accent = ink(90, 60, 30);
};

// Skin and cloth come from the nation record, and the folder name then selects proportions,
// features and accent. A folder that matches no branch still yields a usable figure: full height,
// normal width, round head and no features.
Build nationBuild(const NationInfo& n) {
    Build b;
    b.skin = n.skin;
    b.cloth = n.cloth;
    const std::string_view f = n.folder;
    if (f == "cyclops") {
        b.height = 1.0, b.width = 1.5, b.features = kOneEye | kClub, b.accent = ink(110, 70, 30);
    } else if (f == "djinn") {
        b.height = 0.95, b.features = kFloat | kTurban | kSword, b.accent = ink(240, 210, 90);
    } else if (f == "dwarf") {
        b.height = 0.72, b.width = 1.35, b.features = kBeard | kHelmet, b.accent = ink(150, 150, 160);
    } else if (f == "elf") {
        b.height = 1.0, b.width = 0.8, b.features = kEars | kBow, b.accent = ink(210, 190, 90);
    } else if (f == "gargoyle") {
        b.height = 0.9, b.width = 1.1, b.features = kWings | kHorns, b.accent = ink(110, 110, 120);
    } else if (f == "human") {
        b.height = 0.92, b.features = kHelmet | kShield | kSword, b.accent = ink(170, 170, 180);
    } else if (f == "imp") {
        b.height = 0.66, b.width = 0.9, b.features = kHorns | kTail | kWings, b.accent = ink(60, 20, 20);
    } else if (f == "keeper") {
        b.height = 0.95, b.head = Head::Hood, b.features = kRobe | kGlowEyes, b.accent = ink(150, 230, 170);
    } else if (f == "misfit") {
        b.height = 0.85, b.width = 1.15, b.features = kPatches | kClub, b.accent = ink(120, 90, 160);
    } else if (f == "satyr") {
        b.height = 0.88, b.features = kGoatLegs | kHorns | kBow, b.accent = ink(90, 60, 30);
    } else if (f == "shadow") {
        b.height = 0.95, b.width = 0.85, b.features = kGlowEyes | kFloat, b.accent = ink(250, 80, 200);
    } else if (f == "vision") {
        b.height = 0.95, b.width = 0.9, b.features = kHalo | kRobe, b.accent = ink(255, 250, 190);
    }
    return b;
}

// Selects the drawing function in drawMonsterFigure. A new value needs a case there, since the
// switch has no default and would draw nothing for it.
enum class Plan { Biped, Quadruped, Dragon, Serpent, Ghost, Blob, Sphere, Tree };

// One row of the monster table. Only bipeds use the proportions, head and features in build; the
// other plans read just its three colours and, where they have several forms, variant.
struct MonsterLook {
    int id;
    const char* name;
    Plan plan;
    Build build;  // colours (skin = body, cloth = second colour); biped details
    // The meaning depends on the plan. Quadrupeds also know 4, a skeletal beast with ribs and a
    // raised tail; ghosts use 0 for coloured eyes, 1 for an open mouth and 2 for a slimmer body
    // with wings.
    int variant;  // quadrupeds: 0 wolf, 1 lion, 2 horse, 3 beast; blobs: tentacles
};

// The table is built on the first call and then kept for the life of the program, so references to
// its rows stay valid for callers such as monsterLook.
const std::vector<MonsterLook>& monsterLooks() {
    static const std::vector<MonsterLook> looks = [] {
        auto biped = [](double h, double w, Head head, unsigned f, Pixel555 skin, Pixel555 cloth, Pixel555 acc) {
            Build b;
            b.height = h, b.width = w, b.head = head, b.features = f, b.skin = skin, b.cloth = cloth, b.accent = acc;
            return b;
        };
        // Leaves height, width, head and features at their defaults, because the plans that use
        // this helper size themselves from the box alone.
        auto colours = [](Pixel555 skin, Pixel555 cloth, Pixel555 acc = ink(40, 30, 20)) {
            Build b;
            b.skin = skin, b.cloth = cloth, b.accent = acc;
            return b;
        };
        return std::vector<MonsterLook>{
            {15, "Legion of the Dead", Plan::Biped,
             biped(0.9, 1.0, Head::Skull, kRibs | kShield | kSword, ink(226, 222, 200), ink(90, 80, 70),
                   ink(150, 140, 120)), 0},
            {32, "Werewolf", Plan::Biped,
             biped(1.0, 1.2, Head::Wolf, kTail, ink(120, 112, 104), ink(84, 76, 70), ink(230, 230, 90)), 0},
            {39, "Mechanical Man", Plan::Biped,
             biped(0.95, 1.2, Head::Box, kClub, ink(196, 156, 72), ink(150, 110, 50), ink(90, 200, 250)), 0},
            {40, "Revenants", Plan::Ghost, colours(ink(150, 210, 170), ink(80, 130, 100), ink(240, 250, 120)), 0},
            {41, "Skeleton", Plan::Biped,
             biped(0.9, 0.85, Head::Skull, kRibs | kSword, ink(236, 232, 212), ink(236, 232, 212),
                   ink(160, 160, 170)), 0},
            {59, "Stalking Blyk", Plan::Quadruped, colours(ink(124, 72, 156), ink(80, 40, 110), ink(250, 240, 90)),
             3},
            {60, "Trolls", Plan::Biped,
             biped(1.0, 1.5, Head::Round, kClub | kEars, ink(92, 148, 84), ink(110, 84, 50), ink(100, 70, 40)), 0},
            {64, "Man of Iron", Plan::Biped,
             biped(1.0, 1.4, Head::Box, kHelmet | kSword, ink(120, 124, 136), ink(88, 92, 104), ink(230, 80, 40)),
             0},
            {67, "Obsidian Dragon", Plan::Dragon, colours(ink(48, 44, 60), ink(96, 88, 120), ink(200, 80, 250)), 0},
            {68, "Manticore", Plan::Quadruped, colours(ink(200, 150, 70), ink(150, 90, 40), ink(80, 40, 20)), 1},
            {69, "Tree Man", Plan::Tree, colours(ink(110, 76, 40), ink(56, 140, 52), ink(230, 220, 120)), 0},
            {71, "Banshee", Plan::Ghost, colours(ink(210, 224, 248), ink(140, 160, 210), ink(40, 40, 90)), 1},
            {80, "Bog Horror", Plan::Blob, colours(ink(84, 110, 56), ink(60, 80, 36), ink(240, 220, 60)), 0},
            {109, "Skeletal Horror", Plan::Quadruped, colours(ink(232, 228, 206), ink(150, 140, 120),
                                                               ink(220, 40, 40)), 4},
            {130, "Huntsman", Plan::Biped,
             biped(0.95, 0.95, Head::Hood, kBow, ink(220, 180, 140), ink(60, 110, 50), ink(120, 80, 40)), 0},
            {177, "Golem", Plan::Biped,
             biped(1.0, 1.6, Head::Box, 0, ink(150, 130, 104), ink(120, 104, 84), ink(250, 160, 60)), 0},
            {223, "Prismatic Serpent", Plan::Serpent, colours(ink(220, 60, 60), ink(60, 120, 230), ink(240, 220, 60)),
             0},
            {276, "Sylph", Plan::Ghost, colours(ink(180, 236, 250), ink(120, 200, 230), ink(40, 90, 120)), 2},
            {312, "Minotaur", Plan::Biped,
             biped(1.0, 1.4, Head::Bull, kClub | kHorns, ink(140, 90, 56), ink(100, 60, 40), ink(230, 220, 200)),
             0},
            {313, "Boggart", Plan::Biped,
             biped(0.6, 1.0, Head::Round, kEars | kClub, ink(130, 150, 80), ink(100, 80, 50), ink(90, 60, 30)), 0},
            {317, "Yfreet", Plan::Biped,
             biped(1.0, 1.1, Head::Round, kFloat | kHorns | kFire, ink(236, 110, 40), ink(200, 50, 30),
                   ink(255, 220, 80)), 0},
            {318, "Pegasus", Plan::Quadruped, colours(ink(244, 244, 250), ink(200, 210, 230), ink(120, 140, 200)), 2},
            {321, "Giant", Plan::Biped,
             biped(1.0, 1.7, Head::Round, kBeard | kClub, ink(210, 168, 130), ink(120, 96, 60), ink(150, 110, 70)),
             0},
            {324, "Celestial Sphere", Plan::Sphere, colours(ink(250, 240, 170), ink(120, 160, 250), ink(255, 255, 255)),
             0},
            {325, "Maloch Horror", Plan::Blob, colours(ink(120, 50, 120), ink(80, 30, 90), ink(250, 80, 60)), 1},
            {327, "Brimstone Dragon", Plan::Dragon, colours(ink(196, 48, 28), ink(240, 150, 40), ink(255, 230, 90)),
             1},
            {676, "Wolf Pack", Plan::Quadruped, colours(ink(136, 136, 140), ink(96, 96, 100), ink(240, 230, 120)), 0},
            {704, "Homunculi", Plan::Biped,
             biped(0.55, 0.9, Head::Round, kEars, ink(236, 160, 170), ink(160, 90, 120), ink(90, 40, 60)), 0},
            {314, "Wolves", Plan::Quadruped, colours(ink(140, 104, 72), ink(100, 72, 50), ink(250, 210, 80)), 0},
        };
    }();
    return looks;
}

// A linear search by picture id in which the first match wins, so a second row with the same id
// would never be reached. It always returns a row, so callers need no check for an unknown id.
const MonsterLook& monsterLook(int id) {
    for (const MonsterLook& m : monsterLooks())
        if (m.id == id) return m;
    // The fallback is found by position, not by id: index 6 is the seventh row. Inserting or
    // removing a row above the trolls silently changes which monster stands in for unknown ids.
    return monsterLooks()[6];  // trolls, the fallback monster
}

// Turns the frame number into an angle in radians for the cyclic movements. With six frames, frame
// 0 gives 0 and frame 3 gives pi; the full turn itself is not reached, so the last frame leads
// smoothly back into the first. Zero frames gives 0 instead of a division by zero.
double phaseOf(const FigurePose& p) {
    return p.frames > 0 ? 2 * M_PI * p.frame / p.frames : 0;
}

// Attack frames: raise (0), strike (middle), follow through.
double swingOf(const FigurePose& p) {
    // A single frame has no progress to measure, and frames - 1 would be a zero divisor. Other
    // poses get 0 too, so callers can use the result without testing the pose first.
    if (p.pose != Pose::Attack || p.frames <= 1) return 0;
    // Four frames give 0, 1/3, 2/3 and 1. The lunges take the sine of this times pi, about 0,
    // 0.87, 0.87 and 0, so a figure starts and ends the blow at its normal place.
    return static_cast<double>(p.frame) / (p.frames - 1);
}

// Right and bottom edges of a Rect are exclusive, hence the + 1: the disc spans 2r + 1 pixels and
// stays centred on c.
void disc(Surface& s, Point c, int r, Pixel555 col) { fillEllipse(s, {c.x - r, c.y - r, c.x + r + 1, c.y + r + 1}, col); }

// Draws at most one weapon from the hand, and nothing when no weapon flag is set. Angles follow
// the screen, where y grows downwards: 0 points right, positive angles point down and negative
// ones up. The bow ignores angle, length and metal and is always held upright.
void weapon(Surface& s, Point hand, double angle, int len, unsigned f, Pixel555 metal, int u) {
    const Point tip{hand.x + static_cast<int>(len * std::cos(angle)), hand.y + static_cast<int>(len * std::sin(angle))};
    if (f & kClub) {
        line(s, hand, tip, ink(110, 74, 36), std::max(2, u / 2));
        disc(s, tip, std::max(2, u * 2 / 3), ink(96, 64, 32));
    } else if (f & kSword) {
        line(s, hand, tip, metal, std::max(1, u / 3));
        // The crossguard runs at right angles to the blade, along (-sin, cos), and reaches 0.6 u
        // to both sides of the hand. For a level blade, with angle 0, it stands vertical.
        line(s, {hand.x - static_cast<int>(u * 0.6 * std::sin(angle)), hand.y + static_cast<int>(u * 0.6 * std::cos(angle))},
             {hand.x + static_cast<int>(u * 0.6 * std::sin(angle)), hand.y - static_cast<int>(u * 0.6 * std::cos(angle))},
             ink(120, 90, 30), std::max(1, u / 3));
    } else if (f & kBow) {
        const Rect arc{hand.x - u, hand.y - u * 3, hand.x + u + 1, hand.y + u * 3 + 1};
        for (int y = arc.top; y < arc.bottom; ++y) {
            // Rows run from -1 at the top of the bow through 0 at the hand to 1 at the bottom. The
            // bulge is then 1.2 u at the hand and nothing at the tips, where the string meets the
            // wood. The max keeps rounding from passing a negative number to sqrt.
            const double ny = (y - hand.y) / (3.0 * u);
            const int x = hand.x + static_cast<int>(u * 1.2 * std::sqrt(std::max(0.0, 1 - ny * ny)));
            // This arc is set pixel by pixel, so it does its own clipping: a figure near the edge
            // may hold its bow partly outside the surface.
            if (x >= 0 && y >= 0 && x < s.width() && y < s.height()) s.set(x, y, ink(140, 96, 40));
        }
        line(s, {hand.x, arc.top}, {hand.x, arc.bottom - 1}, ink(230, 230, 230), 1);
    }
}

// Draws a two-legged figure facing right, from back to front, so the order of the steps decides
// what covers what. All measures derive from u, a tenth of the figure's height, and heights are
// counted up from the ground. Health is 0 for unhurt, 1 for wounded and 2 for badly hurt; the
// slump and the blood test for exactly 2.
void humanoid(Surface& s, Rect box, const Build& b, const FigurePose& pose, int health) {
    const int H = static_cast<int>(box.height() * b.height);
    // For a 74 pixel box and height 0.92, H is 68 and u is 6.8. Hips then lie 27, shoulders 50 and
    // the head centre 59 pixels above the ground, and the head radius is 7, so the figure just
    // fits its height.
    const double u = H / 10.0;
    // The whole-pixel unit for offsets and thicknesses. It never drops below 1, so small details
    // do not vanish in tiny boxes.
    const int iu = std::max(1, static_cast<int>(u));
    const int cx = box.left + box.width() / 2;
    const int ground = box.bottom - 1;
    const double ph = phaseOf(pose);
    const double swing = pose.pose == Pose::Walk ? std::sin(ph) : 0;
    // The absolute sine lifts the body twice in a walking cycle, once for each step. Only hips,
    // shoulders and head rise by it; the feet stay on the ground line.
    const int bob = pose.pose == Pose::Walk ? static_cast<int>(std::lround(std::abs(std::sin(ph)) * u * 0.3)) : 0;
    // Negative leans back, away from the blow, because the figure faces right. Dodging takes
    // precedence over the forward slump of a badly hurt figure.
    const double lean = pose.pose == Pose::Dodge ? -0.5 : (health == 2 ? 0.25 : 0);
    const int lunge = pose.pose == Pose::Attack ? static_cast<int>(u * 1.2 * std::sin(swingOf(pose) * M_PI)) : 0;
    Pixel555 skin = b.skin, cloth = b.cloth;
    if (health >= 1) {
        // The weight is 60 for a wound and 120 for a bad one, so the colours fade further towards
        // grey as health gets worse. The local copies are changed and the build stays as it was.
        skin = blend(skin, ink(150, 150, 150), health * 60);
        cloth = blend(cloth, ink(110, 110, 110), health * 60);
    }
    const Pixel555 outline = darker(cloth, 170);
    const int hipY = ground - static_cast<int>(4 * u) - bob;
    const int shoulderY = ground - static_cast<int>(7.4 * u) - bob;
    const int headY = ground - static_cast<int>(8.7 * u) - bob;
    const int bodyW = static_cast<int>(2.6 * u * b.width);
    // The shoulders move by this amount and the head by twice as much, while the hips do not move,
    // so the figure bends at the waist. Dodging shifts the shoulders back by one unit and the head
    // by two.
    const int leanX = static_cast<int>(lean * 2 * u);
    // Body, limbs and head all hang on this column, so the lunge carries the whole figure forward
    // as one piece.
    const int bx = cx + lunge;

    // Wings and tail go behind the body.
    if (b.features & kWings) {
        // Horned creatures have wings in their skin colour, others in their cloth colour. The
        // second wing is darkened once more to set it apart from the first.
        const Pixel555 wing = darker(b.features & kHorns ? skin : cloth, 40);
        // Doubling the phase gives two wing beats in each walking cycle. Only the tips move; the
        // roots stay fixed to the body.
        const int flap = pose.pose == Pose::Walk ? static_cast<int>(std::sin(ph * 2) * u) : 0;
        std::vector<Point> w1 = {{bx + leanX, shoulderY + iu}, {bx - bodyW - 2 * iu, shoulderY - 3 * iu + flap},
                                 {bx - bodyW / 2, hipY}};
        std::vector<Point> w2 = {{bx + leanX, shoulderY + iu}, {bx + bodyW + iu, shoulderY - 3 * iu + flap},
                                 {bx + bodyW / 2, hipY - iu}};
        fillPolygon(s, w1, wing);
        fillPolygon(s, w2, darker(wing, 50));
    }
    if (b.features & kTail) {
        const Point root{bx - bodyW / 3, hipY};
        line(s, root, {root.x - 3 * iu, root.y + iu}, darker(skin, 40), std::max(1, iu / 2));
        line(s, {root.x - 3 * iu, root.y + iu}, {root.x - 4 * iu, root.y - iu}, darker(skin, 40), std::max(1, iu / 2));
    }
    if (b.features & kHalo) ellipseOutline(s, {bx - 2 * iu, headY - 3 * iu, bx + 2 * iu + 1, headY - 2 * iu + 1},
                                           ink(255, 236, 120), 1);

    // Legs, a robe or a wisp.
    if (b.features & kFloat) {
        // A floating figure ends in a triangle whose point stays one unit above the ground and
        // sways with the walk. This branch comes first, so a figure that floats gets no robe skirt
        // even if it has both flags.
        std::vector<Point> wisp = {{bx - bodyW / 2, hipY - iu}, {bx + bodyW / 2, hipY - iu},
                                   {bx + static_cast<int>(swing * u), ground - iu}};
        fillPolygon(s, wisp, b.features & kFire ? ink(250, 170, 50) : lighter(cloth, 60));
    } else if (b.features & kRobe) {
        // The robe reaches from the shoulders to the ground and replaces the torso as well as the
        // legs; ribs, patches and belt are therefore not drawn on a robed figure.
        std::vector<Point> robe = {{bx - bodyW / 2 + leanX, shoulderY + iu}, {bx + bodyW / 2 + leanX, shoulderY + iu},
                                   {bx + bodyW * 3 / 4 + static_cast<int>(swing * u * 0.5), ground},
                                   {bx - bodyW * 3 / 4 + static_cast<int>(swing * u * 0.5), ground}};
        fillPolygon(s, robe, cloth);
    } else {
        // The two feet move by this distance in opposite directions, since it is multiplied by
        // side below. At full swing and u of 6.8 it is 10 pixels each way.
        const int stride = static_cast<int>(swing * 1.6 * u);
        const Pixel555 legCol = b.features & kGoatLegs ? ink(110, 76, 44) : darker(cloth, 60);
        // Leg width follows the bulk only up to 1.4, so very broad builds do not get legs that
        // fill the gap between them. Two pixels is the minimum.
        const int legW = std::max(2, static_cast<int>(u * 0.9 * std::min(1.4, b.width)));
        for (int side : {-1, 1}) {
            const Point hip{bx + side * bodyW / 4, hipY};
            const Point foot{bx + side * bodyW / 4 + side * stride, ground};
            if (b.features & kGoatLegs) {
                // The knee is pushed one unit forward of the hip, halfway down to the foot, which
                // gives the bent leg of a goat in place of one straight stroke.
                const Point knee{hip.x + iu, (hip.y + foot.y) / 2};
                line(s, hip, knee, legCol, legW);
                line(s, knee, foot, legCol, legW);
                fillRect(s, {foot.x - iu / 2, ground - iu / 2, foot.x + iu / 2 + 1, ground + 1}, ink(40, 30, 20));
            } else {
                line(s, hip, foot, legCol, legW);
                fillRect(s, {foot.x - legW / 2, ground - iu / 3, foot.x + legW, ground + 1}, ink(60, 40, 24));
            }
        }
    }

    // Body.
    if (!(b.features & kRobe)) {
        // The shoulders follow the lean but the hips do not, and the hip edge is a little
        // narrower: 4/5 of the body width in all.
        std::vector<Point> torso = {{bx - bodyW / 2 + leanX, shoulderY}, {bx + bodyW / 2 + leanX, shoulderY},
                                    {bx + bodyW * 2 / 5, hipY + iu / 2}, {bx - bodyW * 2 / 5, hipY + iu / 2}};
        fillPolygon(s, torso, cloth);
        if (b.features & kRibs)
            for (int k = 1; k <= 3; ++k)
                fillRect(s, {bx - bodyW / 3 + leanX, shoulderY + k * iu, bx + bodyW / 3 + leanX, shoulderY + k * iu + 1},
                         darker(cloth, 120));
        if (b.features & kPatches) {
            // The two patches meet at the middle of the body, one step apart in height. Only the
            // first takes the accent; the second has a fixed yellow.
            fillRect(s, {bx - bodyW / 3 + leanX, shoulderY + iu, bx + leanX, shoulderY + 2 * iu}, b.accent);
            fillRect(s, {bx + leanX, shoulderY + 2 * iu, bx + bodyW / 3 + leanX, shoulderY + 3 * iu},
                     ink(200, 200, 80));
        }
        fillRect(s, {bx - bodyW * 2 / 5 + leanX, hipY - iu / 2, bx + bodyW * 2 / 5 + leanX, hipY},
                 darker(cloth, 90));  // belt
    }

    // Arms: the back arm hangs, the front arm carries the weapon.
    const Point backShoulder{bx - bodyW / 2 + leanX + iu / 2, shoulderY + iu / 2};
    // Both shoulders are set half a unit inside the torso edge so that the arms appear joined to
    // the body.
    const Point frontShoulder{bx + bodyW / 2 + leanX - iu / 2, shoulderY + iu / 2};
    const int armW = std::max(2, static_cast<int>(u * 0.7 * std::min(1.5, b.width)));
    // This hand moves against the front hand while walking: a positive swing takes it backwards
    // and takes the front hand forwards.
    line(s, backShoulder, {backShoulder.x - static_cast<int>(swing * u), backShoulder.y + 3 * iu}, darker(skin, 30),
         armW);
    // Pi/2 is straight down on screen, so taking away 0.5 brings the hand forward, about 61
    // degrees below level.
    double armAngle = M_PI / 2 - 0.5 - swing * 0.3;  // down and forward
    // Over four frames the angle runs through about -1.97, -1.24, -0.50 and 0.23: from just behind
    // the vertical, over the top, to slightly below level in front.
    if (pose.pose == Pose::Attack) armAngle = -M_PI / 2 - 0.4 + swingOf(pose) * 2.2;  // over the head, then down
    if (pose.pose == Pose::Dodge) armAngle = -M_PI / 3;
    const Point hand{frontShoulder.x + static_cast<int>(3 * u * std::cos(armAngle)),
                     frontShoulder.y + static_cast<int>(3 * u * std::sin(armAngle))};
    if (b.features & kShield) {
        // The shield belongs to the back arm and is painted after it and the torso, so it covers
        // both.
        fillEllipse(s, {backShoulder.x - iu * 2, backShoulder.y, backShoulder.x + iu, backShoulder.y + iu * 3 + 1},
                    b.accent);
        ellipseOutline(s, {backShoulder.x - iu * 2, backShoulder.y, backShoulder.x + iu, backShoulder.y + iu * 3 + 1},
                       darker(b.accent, 120), 1);
    }
    // From behind, the weapon is left out. From the front it is drawn before the arm, so that the
    // arm lies over the grip. At rest the offset of 1.3 turns the arm angle of 1.07 into -0.23,
    // which holds the weapon forward and slightly raised.
    if (!pose.back) weapon(s, hand, armAngle - (pose.pose == Pose::Attack ? 0.9 : 1.3), static_cast<int>(4 * u),
                           b.features, b.accent, iu);
    line(s, frontShoulder, hand, skin, armW);
    if (b.features & kFire) disc(s, hand, iu, ink(255, 200, 60));

    // Head.
    const Point hc{bx + leanX * 2, headY};
    // With the head centre at 8.7 units, a radius of 1.15 puts the crown at 9.85, just under the
    // ten units of full height. Helmets, turbans, horns and hoods may rise above it.
    const int hr = static_cast<int>(std::max(2.0, 1.15 * u));
    switch (b.head) {
        case Head::Box:
            fillRect(s, {hc.x - hr, hc.y - hr, hc.x + hr + 1, hc.y + hr + 1}, skin);
            frameRect(s, {hc.x - hr, hc.y - hr, hc.x + hr + 1, hc.y + hr + 1}, darker(skin, 100), 1);
            break;
        case Head::Hood: {
            std::vector<Point> hood = {{hc.x, hc.y - hr - iu}, {hc.x + hr + iu / 2, hc.y + hr}, {hc.x - hr - iu / 2, hc.y + hr}};
            fillPolygon(s, hood, darker(cloth, 30));
            // The disc is the face inside the hood. From behind it takes the colour of the hood
            // and so disappears.
            disc(s, {hc.x + hr / 3, hc.y + hr / 4}, std::max(1, hr * 2 / 3), pose.back ? darker(cloth, 30) : darker(skin, 60));
            break;
        }
        default: disc(s, hc, hr, b.head == Head::Skull ? skin : skin); break;
    }
    if (b.head == Head::Wolf || b.head == Head::Bull || b.head == Head::Bird) {
        // A snout cannot be hidden like the eyes, so the back view turns it to the left.
        const int dir = pose.back ? -1 : 1;
        std::vector<Point> snout = {{hc.x, hc.y - hr / 2}, {hc.x + dir * (hr * 2), hc.y + hr / 3}, {hc.x, hc.y + hr}};
        fillPolygon(s, snout, b.head == Head::Bird ? ink(240, 200, 60) : darker(skin, 20));
        if (b.head == Head::Wolf) {
            std::vector<Point> ear = {{hc.x - hr / 2, hc.y - hr / 2}, {hc.x, hc.y - hr * 2}, {hc.x + hr / 3, hc.y - hr / 2}};
            fillPolygon(s, ear, darker(skin, 60));
        }
    }
    if ((b.features & kHorns) || b.head == Head::Bull) {
        const Pixel555 horn = b.head == Head::Bull ? ink(236, 228, 204) : ink(230, 220, 190);
        // A bull head has horns even without kHorns; having both does not draw them twice, it only
        // selects the paler bull colour.
        line(s, {hc.x - hr / 2, hc.y - hr + 1}, {hc.x - hr, hc.y - hr * 2}, horn, std::max(1, iu / 2));
        line(s, {hc.x + hr / 2, hc.y - hr + 1}, {hc.x + hr, hc.y - hr * 2}, horn, std::max(1, iu / 2));
    }
    if (b.features & kHelmet) {
        // The helmet ends a quarter radius above the centre of the head. It is painted before the
        // eyes, which would otherwise be at risk of being covered.
        fillRect(s, {hc.x - hr, hc.y - hr, hc.x + hr + 1, hc.y - hr / 4}, b.accent);
        fillRect(s, {hc.x - 1, hc.y - hr - iu / 2, hc.x + 1, hc.y - hr}, b.accent);
    }
    if (b.features & kTurban) {
        fillEllipse(s, {hc.x - hr - 1, hc.y - hr - hr / 2, hc.x + hr + 2, hc.y}, b.accent);
        disc(s, {hc.x, hc.y - hr}, std::max(1, iu / 3), ink(220, 40, 60));
    }
    if ((b.features & kEars) && !(b.features & kHelmet)) {
        // Only the ear on the rear side is drawn, as the figure is seen half from the side.
        std::vector<Point> ear = {{hc.x - hr + 1, hc.y - 1}, {hc.x - hr - iu, hc.y - hr}, {hc.x - hr + 1, hc.y + 2}};
        fillPolygon(s, ear, darker(skin, 20));
    }
    if (!pose.back) {
        // Eyes sit in the right half of the head, the way the figure faces. The chain below picks
        // a single style: one eye or glowing eyes win over the look of the head, and a hood
        // without glowing eyes shows none.
        const int ex = hc.x + hr / 2;
        if (b.features & kOneEye) {
            disc(s, {ex - hr / 3, hc.y - hr / 4}, std::max(1, hr / 2), ink(250, 250, 250));
            disc(s, {ex - hr / 4, hc.y - hr / 4}, std::max(1, hr / 4), ink(30, 30, 30));
        } else if (b.features & kGlowEyes) {
            fillRect(s, {ex - hr / 2, hc.y - 1, ex - hr / 2 + std::max(1, iu / 3) + 1, hc.y + 1}, b.accent);
            fillRect(s, {ex, hc.y - 1, ex + std::max(1, iu / 3) + 1, hc.y + 1}, b.accent);
        } else if (b.head == Head::Skull) {
            disc(s, {ex - hr / 3, hc.y - hr / 5}, std::max(1, hr / 3), ink(30, 24, 24));
            fillRect(s, {hc.x - hr / 2, hc.y + hr / 2, hc.x + hr / 2 + 1, hc.y + hr / 2 + 1}, ink(60, 50, 50));
        } else if (b.head == Head::Box) {
            fillRect(s, {hc.x - hr / 2, hc.y - hr / 3, hc.x + hr / 2 + 1, hc.y}, b.accent);
        } else if (b.head != Head::Hood) {
            fillRect(s, {ex, hc.y - hr / 4, ex + std::max(1, iu / 3), hc.y - hr / 4 + std::max(1, iu / 3)}, ink(20, 20, 30));
        }
        if (b.features & kBeard) {
            std::vector<Point> beard = {{hc.x - hr / 2, hc.y + hr / 3}, {hc.x + hr + 1, hc.y + hr / 3}, {hc.x + hr / 3, hc.y + hr * 2}};
            // The beard colour is chosen by comparing the accent with the exact value used for the
            // dwarf. He gets a reddish beard and every other bearded figure a light grey one, so
            // changing his accent in nationBuild also changes his beard.
            fillPolygon(s, beard, b.accent == ink(150, 150, 160) ? ink(170, 100, 50) : ink(200, 200, 200));
        }
    } else {
        // A darker disc covers the front of the head, one pixel smaller so that a rim of the
        // original colour remains. A hood is darkened from the cloth, other heads from the skin.
        disc(s, {hc.x, hc.y - 1}, std::max(1, hr - 1), darker(b.head == Head::Hood ? cloth : skin, 70));
    }
    if (health >= 1) {
        // A bandage across the body and, when badly hurt, a drop of blood.
        line(s, {bx - bodyW / 2 + leanX, shoulderY + iu}, {bx + bodyW / 2 + leanX, shoulderY + 3 * iu},
             ink(236, 236, 230), std::max(1, iu / 2));
        if (health == 2) disc(s, {bx + leanX, shoulderY + 2 * iu}, std::max(1, iu / 2), ink(200, 20, 20));
    }
    (void)outline;
}

// Draws a four-legged beast from the side, facing right, with its measures taken as percentages of
// the box. The products come before the divisions, because a percentage divided first would be cut
// to zero. The dragon reuses this function for its body.
void quadruped(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    const int ground = box.bottom - 1;
    const int lunge = pose.pose == Pose::Attack ? static_cast<int>(W * 0.1 * std::sin(swingOf(pose) * M_PI)) : 0;
    const bool horse = m.variant == 2;
    // A horse stands on longer legs with its body carried higher. In a 74 pixel box the other
    // beasts have their backs 40 pixels above the ground, a horse 45.
    const int bodyTop = ground - Hh * (horse ? 62 : 55) / 100;
    const int bodyBottom = ground - Hh * (horse ? 30 : 22) / 100;
    const Rect body{box.left + W * 18 / 100 + lunge, bodyTop, box.left + W * 78 / 100 + lunge, bodyBottom};
    const Pixel555 col = m.build.skin, dark = m.build.cloth;
    const int legW = std::max(2, W / 18);
    // Legs: front and back pairs swing against each other.
    for (int k = 0; k < 4; ++k) {
        // Legs 0 and 1 stand at the rear and 2 and 3 at the front. Odd ones run half a cycle
        // behind and, in the darker colour, read as the far side, so the legs of each pair cross.
        const double sw = pose.pose == Pose::Walk ? std::sin(ph + (k % 2 ? M_PI : 0)) : 0;
        const int hx = k < 2 ? body.left + body.width() / 6 + k * W / 20 : body.right - body.width() / 6 - (k - 2) * W / 20;
        line(s, {hx, body.bottom - 2}, {hx + static_cast<int>(sw * W / 12), ground}, k % 2 ? dark : col, legW);
    }
    // Tail.
    if (m.variant == 1) {  // scorpion tail over the back
        // The tail rises backwards from the rear, then bends forward over the body and ends in a
        // sting in the accent colour.
        const Point root{body.left, body.top + body.height() / 3};
        line(s, root, {root.x - W / 10, root.y - Hh / 4}, dark, std::max(2, W / 20));
        line(s, {root.x - W / 10, root.y - Hh / 4}, {root.x + W / 12, root.y - Hh * 2 / 5}, dark, std::max(2, W / 24));
        disc(s, {root.x + W / 12, root.y - Hh * 2 / 5}, std::max(2, W / 22), m.build.accent);
    } else {
        // The tail normally hangs down behind the body; variant 4 raises its end by an eighth of
        // the box height.
        line(s, {body.left, body.top + body.height() / 3}, {body.left - W / 8, body.top + body.height() / 2 + (m.variant == 4 ? -Hh / 8 : 0)},
             dark, std::max(2, W / 20));
    }
    fillEllipse(s, body, col);
    if (m.variant == 4) {  // a skeletal beast: ribs
        for (int k = 1; k < 5; ++k)
            fillRect(s, {body.left + k * body.width() / 5, body.top + 2, body.left + k * body.width() / 5 + 1, body.bottom - 2},
                     ink(90, 80, 70));
    }
    if (m.variant == 3)  // stripes of the stalker
        for (int k = 1; k < 4; ++k)
            line(s, {body.left + k * body.width() / 4, body.top}, {body.left + k * body.width() / 4 - W / 20, body.bottom}, dark, 2);
    // Neck and head at the front (right).
    const int neckUp = horse ? Hh / 4 : Hh / 20;
    const Point neck{body.right - body.width() / 8, body.top + body.height() / 4};
    // During an attack the head drops by a twelfth of the height, as if to bite. The offset is
    // positive because down is positive.
    const Point head{body.right + (horse ? W / 10 : W / 20), body.top - neckUp + (pose.pose == Pose::Attack ? Hh / 12 : 0)};
    line(s, neck, head, col, std::max(3, W / 10));
    const int hr = std::max(3, W / 11);
    // The mane goes down before the head, so the face lies on top and only a dark ring remains
    // visible behind and around it.
    if (m.variant == 1) disc(s, {head.x - hr / 2, head.y}, hr + hr / 2, dark);  // mane
    fillEllipse(s, {head.x - hr, head.y - hr, head.x + hr + 1, head.y + hr * 4 / 5 + 1}, col);
    std::vector<Point> snout = {{head.x, head.y - hr / 3}, {head.x + hr * 2, head.y + hr / 3}, {head.x, head.y + hr * 2 / 3}};
    fillPolygon(s, snout, col);
    if (m.variant == 0 || m.variant == 3 || m.variant == 4) {
        std::vector<Point> ear = {{head.x - hr / 2, head.y - hr / 2}, {head.x - hr / 4, head.y - hr * 2}, {head.x + hr / 3, head.y - hr / 2}};
        fillPolygon(s, ear, dark);
    }
    if (pose.back) {
        // In the back view the outline is unchanged; a dark patch simply takes the place of the
        // eye, and the bite strokes are left out.
        disc(s, {head.x, head.y}, std::max(1, hr / 2), dark);
    } else {
        disc(s, {head.x + hr / 3, head.y - hr / 4}, std::max(1, hr / 4), m.build.accent);
        if (pose.pose == Pose::Attack)
            for (int k = 0; k < 3; ++k)
                line(s, {head.x + hr * 2 + 2, head.y - hr + k * hr}, {head.x + hr * 3, head.y - hr + k * hr + 2}, ink(250, 250, 250), 1);
    }
    if (horse && m.id == 318) {  // wings of the winged horse
        // Two beats per walking cycle, as with the winged bipeds. The wings depend on the id as
        // well as on the horse variant, so another horse added to the table would have none.
        const int flap = pose.pose == Pose::Walk ? static_cast<int>(std::sin(ph * 2) * Hh / 10) : 0;
        std::vector<Point> wing = {{body.left + body.width() / 3, body.top + 2}, {body.left, body.top - Hh / 3 + flap},
                                   {body.right - body.width() / 4, body.top - Hh / 5 + flap}};
        fillPolygon(s, wing, ink(230, 236, 250));
        line(s, wing[0], wing[1], m.build.accent, 1);
    }
}

// Builds a dragon from three layers: wings at the back, the striped quadruped in front of them,
// and a flame on top when it attacks from the front.
void dragon(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    // The wings beat twice per cycle when walking and once otherwise. The offset is given to the
    // three outer corners only, so the two corners at the body stay attached.
    const int flap = static_cast<int>(std::sin(ph * (pose.pose == Pose::Walk ? 2 : 1)) * Hh / 8);
    // Wings first.
    std::vector<Point> wing = {{box.left + W * 45 / 100, box.top + Hh * 50 / 100}, {box.left + W * 15 / 100, box.top + Hh / 12 + flap},
                               {box.left + W * 40 / 100, box.top + Hh * 20 / 100 + flap}, {box.left + W * 65 / 100, box.top + Hh * 8 / 100 + flap},
                               {box.left + W * 60 / 100, box.top + Hh * 48 / 100}};
    fillPolygon(s, wing, m.build.cloth);
    // A copy is taken because the row belongs to the shared table. Variant 3 gives the striped,
    // eared body whatever variant the dragon itself has.
    MonsterLook body = m;
    body.variant = 3;
    // Lowering the top by a sixth of the height leaves room for the wings above the back, while
    // the feet keep the same ground line.
    quadruped(s, {box.left, box.top + Hh / 6, box.right, box.bottom}, body, pose);
    if (pose.pose == Pose::Attack && !pose.back) {  // breath
        const int len = static_cast<int>(W * 0.3 * std::sin(swingOf(pose) * M_PI));
        // With four attack frames the flame has no length in the first and last, so it shows only
        // in the two middle ones. In a box 66 wide it is then 17 pixels long.
        if (len > 2) {
            const Point mouth{box.left + W * 95 / 100, box.top + Hh * 35 / 100};
            std::vector<Point> fire = {mouth, {mouth.x + len, mouth.y - len / 3}, {mouth.x + len, mouth.y + len / 3}};
            // The colour is chosen by id: violet for 67, orange for every other dragon.
            fillPolygon(s, fire, m.id == 67 ? ink(190, 90, 250) : ink(250, 170, 40));
        }
    }
}

// Draws the body as a chain of 40 thick strokes between 41 points on a moving sine curve, from the
// tail at the left to the head at the right.
void serpent(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    const int thick = std::max(3, Hh / 7);
    Point prev{};
    const int n = 40;
    const int lunge = pose.pose == Pose::Attack ? static_cast<int>(W * 0.12 * std::sin(swingOf(pose) * M_PI)) : 0;
    const Pixel555 bands[] = {ink(220, 60, 60), ink(240, 160, 40), ink(240, 230, 70), ink(70, 190, 80), ink(60, 120, 230), ink(150, 80, 200)};
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        // The last quarter, from i = 31, is the neck, and only this part lunges. It also climbs by
        // Hh/40 per step, so the head at i = 40 is raised by a quarter of the box height. The
        // phase added to the sine makes the coils travel towards the tail.
        const Point p{box.left + W / 10 + static_cast<int>(t * W * 0.7) + (i > n * 3 / 4 ? lunge : 0),
                      box.bottom - Hh / 4 - static_cast<int>(std::sin(t * 3 * M_PI + ph) * Hh / 8) - (i > n * 3 / 4 ? (i - n * 3 / 4) * Hh / 40 : 0)};
        // The colour changes every four points and the six bands repeat from i = 24. The first
        // point only sets prev, since a stroke needs two ends.
        if (i > 0) line(s, prev, p, bands[(i / 4) % 6], thick);
        prev = p;
    }
    // After the loop prev still holds the last point, the end of the neck, and the head, eye and
    // tongue are placed from it.
    disc(s, prev, thick, m.build.skin);
    if (!pose.back) disc(s, {prev.x + thick / 2, prev.y - thick / 3}, std::max(1, thick / 4), ink(20, 20, 20));
    line(s, {prev.x + thick, prev.y}, {prev.x + thick * 2, prev.y + 1}, ink(220, 30, 60), 1);
}

// Draws a hovering shape with a round head and a ragged hem. The bob is added to both top and
// bottom, so the whole ghost rises and sinks without changing size, and at rest the hem stays
// above the ground.
void ghost(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    const int bob = static_cast<int>(std::sin(ph) * Hh / 16);
    const int lunge = pose.pose == Pose::Attack ? static_cast<int>(W * 0.12 * std::sin(swingOf(pose) * M_PI)) : 0;
    const int cx = box.left + W / 2 + lunge;
    const int top = box.top + Hh / 8 + bob, bottom = box.bottom - Hh / 10 + bob;
    const int hw = W * (m.variant == 2 ? 22 : 28) / 100;
    std::vector<Point> shape;
    shape.push_back({cx - hw, top + hw});
    for (int k = 0; k <= 6; ++k) {
        const int x = cx - hw + k * 2 * hw / 6;
        // Seven points run from left to right along the hem. The odd ones are raised by a twelfth
        // of the height, which leaves four tips with three notches between them.
        shape.push_back({x, bottom - (k % 2 ? Hh / 12 : 0)});
    }
    shape.push_back({cx + hw, top + hw});
    fillPolygon(s, shape, m.build.skin);
    // The centre line of this ellipse lies at top + hw, the same height as the upper corners of
    // the polygon, so head and body join without a step.
    fillEllipse(s, {cx - hw, top, cx + hw + 1, top + 2 * hw + 1}, m.build.skin);
    if (m.variant == 2) {  // the sylph's wings
        // The wing tip gets the bob a second time on top of the one already in top, so the tips
        // move further than the body and appear to beat.
        std::vector<Point> w = {{cx - hw / 2, top + hw}, {cx - hw * 5 / 2, top - hw / 2 + bob}, {cx - hw * 2, top + hw * 2}};
        fillPolygon(s, w, lighter(m.build.cloth, 80));
        std::vector<Point> w2 = {{cx + hw / 2, top + hw}, {cx + hw * 5 / 2, top - hw / 2 + bob}, {cx + hw * 2, top + hw * 2}};
        fillPolygon(s, w2, lighter(m.build.cloth, 40));
    }
    // Arms reaching forward.
    line(s, {cx + hw - 2, top + hw * 2}, {cx + hw + W / 8, top + hw * 2 + (pose.pose == Pose::Attack ? -Hh / 10 : Hh / 12)},
         m.build.cloth, std::max(2, W / 22));
    if (!pose.back) {
        // Only variant 0 has eyes in the accent colour; the other two share a fixed dark blue.
        const Pixel555 eye = m.variant == 0 ? m.build.accent : ink(30, 30, 60);
        disc(s, {cx + hw / 5, top + hw}, std::max(1, hw / 5), eye);
        disc(s, {cx + hw * 3 / 4, top + hw}, std::max(1, hw / 5), eye);
        if (m.variant == 1) fillEllipse(s, {cx + hw / 3, top + hw * 3 / 2, cx + hw * 2 / 3 + 1, top + hw * 2 + 2}, ink(40, 40, 90));
    }
}

void blob(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    const int squash = static_cast<int>(std::sin(ph) * Hh / 14);
    const int lunge = pose.pose == Pose::Attack ? static_cast<int>(W * 0.12 * std::sin(swingOf(pose) * M_PI)) : 0;
    // The squash moves only the top edge, so the body swells and sinks while its base stays on the
    // ground.
    const Rect body{box.left + W / 6 + lunge, box.top + Hh / 3 + squash, box.right - W / 6 + lunge, box.bottom};
    if (m.variant == 1)
        for (int k = 0; k < 5; ++k) {
            const Point root{body.left + k * body.width() / 4, body.bottom - body.height() / 3};
            // Five arms start along the width of the body, fanned around straight down at pi/2.
            // The outer ones lean inwards: the leftmost has a mean angle of 0.57, pointing down
            // and right. Adding k to the phase lets them wave one after another instead of
            // together.
            const double a = M_PI / 2 + (k - 2) * 0.5 + std::sin(ph + k) * 0.4;
            line(s, root, {root.x + static_cast<int>(std::cos(a) * Hh / 3), root.y + static_cast<int>(std::sin(a) * Hh / 4)},
                 m.build.cloth, std::max(2, W / 20));
        }
    fillEllipse(s, body, m.build.skin);
    for (int k = 0; k < 4; ++k) {
        // The hash is fed with the id and the spot number but not the frame, so the spots keep
        // their place on the body instead of flickering. The max avoids a zero divisor, and
        // working unsigned keeps the remainder from going negative.
        const int bx = body.left + static_cast<int>(hash32(static_cast<std::uint32_t>(m.id), static_cast<std::uint32_t>(k)) % static_cast<std::uint32_t>(std::max(1, body.width())));
        disc(s, {bx, body.top + body.height() / 3}, std::max(2, W / 14), m.build.cloth);
    }
    if (!pose.back) {
        disc(s, {body.left + body.width() * 3 / 5, body.top + body.height() / 3}, std::max(2, W / 16), m.build.accent);
        disc(s, {body.left + body.width() * 4 / 5, body.top + body.height() / 3}, std::max(2, W / 16), m.build.accent);
        fillRect(s, {body.left + body.width() / 2, body.top + body.height() * 2 / 3, body.right - body.width() / 8,
                     body.top + body.height() * 2 / 3 + std::max(2, Hh / 20)}, ink(40, 20, 20));
    }
}

// A pulsing ball with turning rays. It has no front, so the back view is the same picture.
void sphere(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    // The radius is 30 percent of the shorter side and pulses by at most two pixels.
    const int r = std::min(W, Hh) * 30 / 100 + static_cast<int>(std::sin(ph) * 2);
    const Point c{box.left + W / 2 + (pose.pose == Pose::Attack ? static_cast<int>(W * 0.1 * std::sin(swingOf(pose) * M_PI)) : 0),
                  box.top + Hh / 2};
    for (int k = 0; k < 8; ++k) {
        // The eight rays stand 45 degrees apart. Over one cycle ph / 4 turns them by 90 degrees,
        // exactly two gaps, so the animation closes without a jump; a divisor that did not give a
        // whole number of gaps would break that.
        const double a = k * M_PI / 4 + ph / 4;
        line(s, {c.x + static_cast<int>(std::cos(a) * r), c.y + static_cast<int>(std::sin(a) * r)},
             {c.x + static_cast<int>(std::cos(a) * r * 1.5), c.y + static_cast<int>(std::sin(a) * r * 1.5)}, m.build.skin, 2);
    }
    disc(s, c, r, m.build.cloth);
    // Two smaller discs, each shifted further up and left, give the ball its shading as if lit
    // from that side.
    disc(s, {c.x - r / 5, c.y - r / 5}, r * 3 / 4, m.build.skin);
    disc(s, {c.x - r / 3, c.y - r / 3}, std::max(1, r / 4), m.build.accent);
}

// A walking tree: root legs, trunk, two branches and a crown, with the trunk width tw as the
// measure for the limbs and the face.
void treeMan(Surface& s, Rect box, const MonsterLook& m, const FigurePose& pose) {
    const int W = box.width(), Hh = box.height();
    const double ph = phaseOf(pose);
    const int ground = box.bottom - 1;
    const double swing = pose.pose == Pose::Walk ? std::sin(ph) : 0;
    const int lunge = pose.pose == Pose::Attack ? static_cast<int>(W * 0.1 * std::sin(swingOf(pose) * M_PI)) : 0;
    const int cx = box.left + W / 2 + lunge;
    const int tw = std::max(4, W / 7);
    // Root legs.
    line(s, {cx - tw / 2, ground - Hh / 4}, {cx - tw + static_cast<int>(swing * W / 12), ground}, m.build.skin, tw / 2 + 1);
    line(s, {cx + tw / 2, ground - Hh / 4}, {cx + tw - static_cast<int>(swing * W / 12), ground}, m.build.skin, tw / 2 + 1);
    // The trunk ends a fifth of the height above the ground, but the legs start at a quarter, so
    // the overlap hides their upper ends.
    fillRect(s, {cx - tw, box.top + Hh * 35 / 100, cx + tw + 1, ground - Hh / 5}, m.build.skin);
    // Branch arms.
    const int armY = box.top + Hh * 45 / 100;
    // On four attack frames the front branch goes through about -0.8, -0.27, 0.27 and 0.8 radians,
    // from raised to lowered. Otherwise it droops slightly.
    const double a = pose.pose == Pose::Attack ? -0.8 + swingOf(pose) * 1.6 : 0.3;
    line(s, {cx + tw, armY}, {cx + tw + static_cast<int>(W / 4 * std::cos(a)), armY + static_cast<int>(W / 4 * std::sin(a))},
         m.build.skin, std::max(2, tw / 2));
    line(s, {cx - tw, armY}, {cx - tw - W / 5, armY - Hh / 10}, m.build.skin, std::max(2, tw / 2));
    // Crown of leaves.
    fillEllipse(s, {cx - W * 3 / 10, box.top + Hh / 20, cx + W * 3 / 10, box.top + Hh * 45 / 100}, m.build.cloth);
    // The seed is the monster's id, the same in every frame, so the texture of the leaves does not
    // depend on the pose.
    roughen(s, {cx - W * 3 / 10, box.top + Hh / 20, cx + W * 3 / 10, box.top + Hh * 45 / 100}, 40, static_cast<std::uint32_t>(m.id));
    if (!pose.back) {
        // The face sits at 52 to 60 percent of the height, below the crown, which ends at 45
        // percent and is painted earlier.
        disc(s, {cx + tw / 3, box.top + Hh * 52 / 100}, std::max(1, tw / 4), m.build.accent);
        fillRect(s, {cx - tw / 3, box.top + Hh * 60 / 100, cx + tw * 2 / 3, box.top + Hh * 60 / 100 + 2}, ink(50, 30, 16));
    }
}

}  // namespace

// An unknown id gives the name of the fallback monster, not an empty string, and so matches what
// drawMonsterFigure draws for it. The view points to a string literal and does not expire.
std::string_view monsterName(int pictureId) { return monsterLook(pictureId).name; }

void drawNationFigure(Surface& s, Rect box, const NationInfo& n, const FigurePose& pose, int health) {
    Build b = nationBuild(n);
    humanoid(s, box, b, pose, health);
}

// Takes no health, and bipeds are drawn as unhurt: wounds are shown on nation figures only.
void drawMonsterFigure(Surface& s, Rect box, int pictureId, const FigurePose& pose) {
    const MonsterLook& m = monsterLook(pictureId);
    switch (m.plan) {
        case Plan::Biped: humanoid(s, box, m.build, pose, 0); break;
        case Plan::Quadruped: quadruped(s, box, m, pose); break;
        case Plan::Dragon: dragon(s, box, m, pose); break;
        case Plan::Serpent: serpent(s, box, m, pose); break;
        case Plan::Ghost: ghost(s, box, m, pose); break;
        case Plan::Blob: blob(s, box, m, pose); break;
        case Plan::Sphere: sphere(s, box, m, pose); break;
        case Plan::Tree: treeMan(s, box, m, pose); break;
    }
}

// Group strips: frames 90 wide side by side, 80 high; walking six frames,
// fighting four. Facing right; the programs mirror them for the other sides.
void paintGroupStrip(Surface& s, int nationIndex, int monsterPicture, bool attack, bool up) {
    // The surface width decides the number of frames: 540 pixels give six and 360 give four.
    // Columns left over beyond a multiple of 90 are not painted.
    const int frames = s.width() / 90;
    for (int f = 0; f < frames; ++f) {
        FigurePose pose;
        pose.pose = attack ? Pose::Attack : Pose::Walk;
        pose.frame = f;
        pose.frames = frames;
        pose.back = up;
        // The body gets 66 of the 90 columns, leaving 12 at each side for weapons, wings and
        // lunges that reach beyond the box.
        const Rect box{f * 90 + 12, 4, f * 90 + 78, s.height() - 2};
        // A small shadow under the feet (dark, never the key).
        fillEllipse(s, {box.left + 6, box.bottom - 4, box.right - 6, box.bottom + 2}, ink(40, 44, 36));
        // A negative nation index means that monsterPicture is to be used. Otherwise it is a
        // zero-based position in nations() and must be in range, as it is not checked here.
        if (nationIndex >= 0) drawNationFigure(s, box, nations()[static_cast<std::size_t>(nationIndex)], pose, 0);
        else drawMonsterFigure(s, box, monsterPicture, pose);
    }
}

// Creature pictures of the creature bar: 63 rows standing at the bottom, and
// above them 63 rows of the dodging look that a missed strike shows. The
// width is odd so that no padding pixel lies inside the picture's rows.
void paintCreaturePicture(Surface& s, int nationIndex, int monsterPicture, int health) {
    // Both halves have boxes of the same size, so the two looks line up when one is exchanged for
    // the other. An odd height leaves the last row outside both.
    const int half = s.height() / 2;
    for (int k = 0; k < 2; ++k) {
        FigurePose pose;
        // The dodge goes to the upper half. Only humanoid reacts to this pose, so monsters of the
        // other plans look the same in both halves.
        pose.pose = k == 0 ? Pose::Dodge : Pose::Stand;
        const Rect box{8, k * half + 2, s.width() - 8, (k + 1) * half - 1};
        if (nationIndex >= 0) drawNationFigure(s, box, nations()[static_cast<std::size_t>(nationIndex)], pose, health);
        else drawMonsterFigure(s, box, monsterPicture, pose);
    }
    // The top rows stay the key colour: the reference colour of the outline
    // and hidden looks is read there (the first pixel, or the one at index
    // height x width of the bottom-up rows, which lies in the second row).
    fillRect(s, {0, 0, s.width(), 2}, kKey);
}

// Needs a real nation: there is no branch for a negative index here, unlike in the card and strip
// functions.
void paintPotential(Surface& s, int nationIndex) {
    const NationInfo& n = nations()[static_cast<std::size_t>(nationIndex)];
    // House numbers in the nation record start at 1 while houses() is indexed from 0, hence the -
    // 1 here and in the portrait and card.
    const Pixel555 house = houses()[static_cast<std::size_t>(n.house - 1)].colour;
    fillGradient(s, s.bounds(), lighter(house, 60), darker(house, 60));
    frameRect(s, s.bounds(), darker(house, 160), 2);
    FigurePose pose;
    // The figure stops 13 rows above the bottom edge, exactly where the strip for the title
    // begins.
    drawNationFigure(s, {6, 3, s.width() - 6, s.height() - 13}, n, pose, 0);
    TextStyle t;
    t.height = 11;
    t.weight = 700;
    t.colour = ink(255, 255, 240);
    t.shadow = ink(16, 16, 16);
    drawText(s, {1, s.height() - 13, s.width() - 1, s.height() - 1}, n.title, t);
    // Should the button copy it transparently, only this corner pixel matches.
    s.set(0, 0, lighter(s.at(0, 0), 40));
}

void paintPotentialOverlay(Surface& s, int what) {
    // Flat colours only: these pictures are stored run-length encoded.
    const int w = s.width(), h = s.height();
    if (what == 0) {  // sword: trained as a warrior
        line(s, {w / 5, h * 4 / 5}, {w * 4 / 5, h / 6}, ink(220, 224, 236), 4);
        line(s, {w / 5 - 2, h * 3 / 5}, {w * 2 / 5 + 2, h * 4 / 5 + 2}, ink(160, 120, 40), 4);
        frameRect(s, {1, 1, w - 1, h - 1}, ink(200, 40, 40), 2);
    } else if (what == 1) {  // arrow: trained as an archer
        line(s, {w / 6, h * 5 / 6}, {w * 5 / 6, h / 6}, ink(150, 100, 50), 3);
        std::vector<Point> head = {{w * 5 / 6 + 3, h / 6 - 3}, {w * 5 / 6 - 8, h / 6 + 1}, {w * 5 / 6 - 1, h / 6 + 8}};
        fillPolygon(s, head, ink(220, 224, 236));
        line(s, {w / 6, h * 5 / 6}, {w / 6 + 6, h * 5 / 6 - 1}, ink(240, 240, 240), 2);
        frameRect(s, {1, 1, w - 1, h - 1}, ink(40, 160, 40), 2);
    } else {
        // From 2 upwards the argument numbers the kinds of mana, turned into a single bit: 2 gives
        // 1, 3 gives 2 and 4 gives 4. The argument must not be negative, because the shift count
        // would be negative too.
        const int bit = 1 << (what - 2);
        // The symbol is a centred square with at least 7 pixels free on every side. On a 50 by 50
        // picture it is 36 wide and runs from 7 to 43.
        const int side = std::min(w, h) - 14;
        manaSymbol(s, {(w - side) / 2, (h - side) / 2, (w - side) / 2 + side, (h - side) / 2 + side}, bit);
        frameRect(s, {1, 1, w - 1, h - 1}, mana(bit).colour, 2);
    }
    // The key stays at the top-left corner.
    s.set(0, 0, kKey);
}

// The first 280 rows hold the picture and the rest is parchment, so the surface has to be taller
// than that. The figure's box ends at row 270, inside the ground band that starts at 230, which
// makes it stand on the terrain.
void paintNationPortrait(Surface& s, int nationIndex) {
    const NationInfo& n = nations()[static_cast<std::size_t>(nationIndex)];
    const HouseInfo& h = houses()[static_cast<std::size_t>(n.house - 1)];
    const int W = s.width();
    fillGradient(s, {0, 0, W, 280}, lighter(h.colour, 90), darker(h.colour, 80));
    terrainGround(s, {0, 230, W, 280}, n.house == 4 || n.house == 2 ? 1 : 0, static_cast<std::uint32_t>(nationIndex));
    FigurePose pose;
    drawNationFigure(s, {40, 40, W - 40, 270}, n, pose, 0);
    heading(s, {0, 4, W, 36}, n.title, 26, ink(255, 250, 230));
    // The offset gives the parchment a seed different from that of the terrain, while the result
    // still depends only on the nation.
    parchment(s, {0, 280, W, s.height()}, static_cast<std::uint32_t>(nationIndex) + 77);
    frameRect(s, s.bounds(), darker(h.colour, 160), 3);
}

// Paints the card of a nation, or a grey placeholder for a negative index. The placeholder returns
// early, before the index is used on nations().
void paintNationCard(Surface& s, int nationIndex, bool alternative) {
    const int W = s.width(), H = s.height();
    if (nationIndex < 0) {
        fillGradient(s, s.bounds(), ink(90, 90, 100), ink(50, 50, 60));
        frameRect(s, s.bounds(), ink(30, 30, 34), 2);
        heading(s, {0, H / 2 - 30, W, H / 2}, "?", 30, ink(230, 230, 230));
        TextStyle t;
        t.height = 13;
        t.colour = ink(230, 230, 230);
        drawText(s, {2, H - 22, W - 2, H - 4}, "No nation", t);
        return;
    }
    const NationInfo& n = nations()[static_cast<std::size_t>(nationIndex)];
    const HouseInfo& h = houses()[static_cast<std::size_t>(n.house - 1)];
    fillGradient(s, s.bounds(), lighter(h.colour, 80), darker(h.colour, 50));
    FigurePose pose;
    pose.pose = alternative ? Pose::Attack : Pose::Stand;
    // Frame 1 of 4 is a third of the way through the blow, which puts the arm almost overhead at
    // about -1.24 radians. The normal look uses a single frame.
    pose.frame = alternative ? 1 : 0;
    pose.frames = alternative ? 4 : 1;
    drawNationFigure(s, {8, 8, W - 8, H - 24}, n, pose, 0);
    if (alternative) {  // the cheerful look: a party hat
        // The hat sits at a fixed place in the middle of the card, independent of the nation's
        // height or the lunge, and is painted after the figure so that it lies on top.
        std::vector<Point> hat = {{W / 2, 4}, {W / 2 + 9, 24}, {W / 2 - 9, 24}};
        fillPolygon(s, hat, ink(240, 60, 160));
        fillEllipse(s, {W / 2 - 3, 1, W / 2 + 4, 8}, ink(250, 240, 80));
    }
    frameRect(s, s.bounds(), darker(h.colour, 160), 2);
    TextStyle t;
    t.height = 14;
    t.weight = 700;
    t.colour = ink(255, 252, 230);
    t.shadow = ink(20, 16, 10);
    drawText(s, {2, H - 22, W - 2, H - 4}, n.title, t);
}

// The creature cell and the pictures drawn over it at (13, 3). The weapons are
// copied opaquely, so they carry the tile's inner colour as background.
constexpr Pixel555 kTileInside = ink(52, 60, 72);

void paintTile(Surface& s, bool selected) {
    fillRect(s, s.bounds(), kTileInside);
    frameRect(s, s.bounds(), selected ? ink(250, 220, 60) : ink(110, 116, 128), 3);
    // Drawn after the 3 pixel frame and one pixel further in, so the bright line runs inside the
    // yellow border.
    if (selected) frameRect(s, s.bounds().inflate(-1, -1), ink(255, 250, 170), 1);
    // The darker strip starts at row 66 and keeps 3 pixels away from the edges so as not to cover
    // the frame.
    fillRect(s, {3, 66, s.width() - 3, s.height() - 3}, darker(kTileInside, 40));
}

// Values 0 and 1 are the sword at rest and in motion, 2 is the bow at rest, and anything else
// shows the drawn bow.
void paintWeapon(Surface& s, int which) {
    fillRect(s, s.bounds(), kTileInside);
    const int w = s.width(), h = s.height();
    switch (which) {
        case 0:  // sword at rest, at the right
            line(s, {w - 14, h - 8}, {w - 14, 8}, ink(214, 218, 230), 3);
            line(s, {w - 20, h - 16}, {w - 8, h - 16}, ink(170, 130, 40), 3);
            break;
        case 1:  // sword swinging
            line(s, {w - 30, h - 20}, {w - 4, 6}, ink(236, 240, 250), 3);
            for (int k = 0; k < 3; ++k) line(s, {w - 40 + k * 6, 10 + k * 4}, {w - 10 + k * 2, 4 + k * 4}, ink(150, 160, 190), 1);
            break;
        case 2:  // bow at rest
            ellipseOutline(s, {w - 22, 6, w - 6, h - 6}, ink(150, 100, 44), 2);
            // Erases the right half of the ellipse, from its centre at w - 14, leaving the left
            // arc as the wood of the bow. The string is then drawn along the cut, so it has to
            // come last. The drawn bow is made the same way around w - 32.
            fillRect(s, {w - 14, 6, w - 6, h - 6}, kTileInside);
            line(s, {w - 14, 7}, {w - 14, h - 7}, ink(230, 230, 230), 1);
            break;
        default:  // bow drawn, arrow flying
            ellipseOutline(s, {w - 40, 6, w - 24, h - 6}, ink(150, 100, 44), 2);
            fillRect(s, {w - 32, 6, w - 24, h - 6}, kTileInside);
            line(s, {w - 32, h / 2}, {w - 4, h / 2}, ink(200, 170, 110), 1);
            line(s, {w - 6, h / 2 - 3}, {w - 2, h / 2}, ink(230, 230, 240), 2);
            break;
    }
}

// The sum of x and y modulo 4 gives diagonal stripes two pixels wide: the first row starts light,
// light, dark, dark, and the next begins one step later in the pattern.
void paintInvisible(Surface& s) {
    // A pale checked veil: painted over the creature's own pixels.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.set(x, y, (x + y) % 4 < 2 ? ink(170, 180, 210) : ink(96, 104, 140));
}

// Paints only the mark itself and does not fill the surface, so the caller must prepare the
// background. For a hit the smaller yellow star has to follow the red one, which would otherwise
// cover it.
void paintHitMark(Surface& s, bool hit) {
    const int w = s.width(), h = s.height();
    if (hit) {
        starShape(s, {w / 2, h / 2}, std::min(w, h) * 2 / 5, std::min(w, h) / 6, 8, ink(220, 30, 20));
        starShape(s, {w / 2, h / 2}, std::min(w, h) / 4, std::min(w, h) / 10, 8, ink(250, 220, 60));
    } else {
        for (int k = 0; k < 3; ++k) line(s, {w / 5, h / 3 + k * 8}, {w * 4 / 5, h / 4 + k * 8}, ink(230, 236, 250), 2);
        TextStyle t;
        t.height = 14;
        t.weight = 700;
        t.colour = ink(240, 240, 250);
        t.shadow = ink(30, 30, 40);
        drawText(s, {0, h * 2 / 3 - 8, w, h * 2 / 3 + 10}, "MISS", t);
    }
}

}  // namespace orv::data
