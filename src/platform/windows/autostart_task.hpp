#pragma once
// The scheduled task that starts the launcher when its user signs in. The launcher's manifest asks
// for administrator rights, and Windows never starts such a program from the Run key at sign-in;
// a task with the highest run level of the user does start it, without a prompt.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quill::platform::windows {

// The SID of the user this process runs for, as text ("S-1-5-21-...").
Result<std::wstring> current_user_sid();

// The task's name in the scheduler's root folder: one task per user, named by the user's SID.
std::wstring autostart_task_name(std::wstring_view user_sid);

// The task's definition: at the sign-in of `user_sid`, `program` (quoted) without arguments in its
// own folder, elevated, at normal priority, never stopped for running long or on batteries, and not
// started twice.
std::wstring autostart_task_xml(std::wstring_view user_sid, std::wstring_view program);

// The task's security descriptor (SDDL), given at every registration: administrators and the
// system may do anything with it, its user may only read it. The task starts the launcher elevated
// without a prompt, so whoever may change its program or run it on demand holds administrator
// rights: the user's unelevated programs must not. Protected, so nothing is inherited from the
// scheduler's folder; OWNER RIGHTS limits the owner (the scheduler may make the user it) to reading.
std::wstring autostart_task_security(std::wstring_view user_sid);

// `text` as XML character data or attribute value.
std::wstring xml_escaped(std::wstring_view text);

}  // namespace quill::platform::windows
