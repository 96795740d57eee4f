#pragma once
// A count of the objects of one class alive in the process. Held as a member, it counts
// every construction (copies too) and destruction, so a test can see that a duel's release
// left nothing behind.
template <class Counted>
class CLiveCounter {
public:
    CLiveCounter() { ++s_live; }
    CLiveCounter(const CLiveCounter&) { ++s_live; }
    CLiveCounter& operator=(const CLiveCounter&) = default;
    ~CLiveCounter() { --s_live; }
    static int Count() { return s_live; }

private:
    static inline int s_live = 0;
};
