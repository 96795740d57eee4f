#pragma once
// The process-wide count of the game's own modal boxes (the game message box, the deck
// chooser) that are open; while it is not 0, F12 does not minimise the program.
namespace QM_Misc {

inline int& ModalBoxCounter() {
    static int count = 0;
    return count;
}

inline int GetModalBoxCount() { return ModalBoxCounter(); }

// Raises the count for as long as it lives: put one around a modal run.
class CModalBoxScope {
public:
    CModalBoxScope() { ++ModalBoxCounter(); }
    ~CModalBoxScope() { --ModalBoxCounter(); }
    CModalBoxScope(const CModalBoxScope&) = delete;
    CModalBoxScope& operator=(const CModalBoxScope&) = delete;
};

}  // namespace QM_Misc
