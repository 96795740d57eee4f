/*
 * Prints points, sizes and rectangles as a type name with braced fields; a rectangle shows its
 * four edges, not its width and height.
 */
#include "platform/gfx/geometry.h"

#include <ostream>

namespace plat {

std::ostream& operator<<(std::ostream& out, Point p) { return out << "Point{" << p.x << ", " << p.y << '}'; }

std::ostream& operator<<(std::ostream& out, Size s) { return out << "Size{" << s.cx << ", " << s.cy << '}'; }

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "Rect{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << '}';
}

}  // namespace plat
