#pragma once
// CUserListCtrl: the users of the joined realm as icons with names on the lobby screen,
// newest first, muted users in parentheses, and the player's mute list. The control
// draws the user list model (CUserList); the selection is kept there by nick.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "game/lobby/mute_list.h"
#include "game/lobby/user_panel.h"
#include "platform/ui/list_view.h"

class CUserListCtrl : public plat::ListView {
public:
    CUserListCtrl();
    ~CUserListCtrl() override;

    // Reads the player's mute list; a name that cannot name a folder keeps an empty list
    // that is never written.
    void LoadMutes(const std::string& player);

    // -1 without a user, else 0.
    int AddUser(const CRealmUser* user);
    void RemoveUser(const std::string& nick);
    void RemoveAllUsers();
    const CRealmUser* FindUser(const std::string& nick) const { return m_users.FindUser(nick); }
    const CRealmUser* GetSelectedUser() const { return m_users.GetSelectedUser(); }
    // Selects the user of that nick (none: empty) as a click would.
    void SelectUser(const std::string& nick);
    // Takes the selected item's user as the model's selection (after the list view
    // changed it on its own, e.g. on a double click).
    void SyncSelection();

    // False when the user is not listed, is protected, or the list is full. The file is
    // written at once, so a mute outlives a crash.
    bool AddMute(const std::string& nick);
    bool RemoveMute(const std::string& nick);
    bool IsMuted(const std::string& nick) const { return m_mutes.IsMuted(nick); }

    const CUserList& Model() const { return m_users; }
    const CMuteList& Mutes() const { return m_mutes; }

    // Told when a click or the keys change the selection, or a user is clicked
    // (the clicked user's billboard becomes the one the lobby shows).
    std::function<void()> onSelectionChanged;
    std::function<void(const CRealmUser&)> onUserClicked;

protected:
    void onCreateControl() override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    bool onKeyDown(int key, bool repeat) override;

private:
    // Rebuilds the items from the model and shows its selection.
    void Rebuild();
    void SaveMutes() const;

    CUserList m_users;
    CMuteList m_mutes;
    std::optional<std::filesystem::path> m_muteFile;
};
