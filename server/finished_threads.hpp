#pragma once
// Both servers serve each connection on a thread of its own and keep it in a list until it is done.

namespace quill::server {

// Joins and drops every entry whose thread has finished: each has a `thread` and an atomic `done`
// that the thread sets as its last step. Call with the list's lock held.
template <class Entries>
void reap_finished(Entries& entries) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->done) {
            it->thread.join();
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace quill::server
