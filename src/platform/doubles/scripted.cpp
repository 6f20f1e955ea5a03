#include "platform/doubles/scripted.h"

#include "platform/key_codes.h"

namespace ttafel::platform {

void ScriptedKeyboard::typetext(std::string_view text) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (char c : text) type(charkey(static_cast<unsigned char>(c)));
}

std::optional<Key> ScriptedKeyboard::poll() {
    // Runs before the queue is examined, so a key the hook adds can be found by this same poll.
    if (onpoll) onpoll();
    if (script_.empty()) return std::nullopt;
    Step& step = script_.front();
    if (step.idlepolls > 0) {
        // The step leaves the queue with its last idle poll: after idle(2) and a key, two polls
        // find nothing and the third gives the key.
        if (--step.idlepolls == 0) script_.pop_front();
        return std::nullopt;
    }
    Key key = step.key;
    script_.pop_front();
    return key;
}

Key ScriptedKeyboard::wait() {
    if (onwait) onwait();
    while (!script_.empty() && script_.front().idlepolls > 0) script_.pop_front();
    // An exhausted script answers Esc instead of blocking, and the count lets a test notice it.
    if (script_.empty()) {
        ++waitsafterend_;
        return charkey(keys::kEsc);
    }
    Key key = script_.front().key;
    script_.pop_front();
    return key;
}

bool RecordingOutput::write(std::string_view bytes) {
    // With failures at 2, two writes store nothing and the third is kept.
    if (record_.failures > 0) {
        --record_.failures;
        ++record_.failedwrites;
        return false;
    }
    record_.bytes += bytes;
    return true;
}

bool RecordingOutput::close() {
    record_.closed = true;
    return !record_.closefails;
}

bool RecordingHandoff::start(std::string_view program, std::string_view block) {
    ++attempts;
    if (failures > 0) {
        --failures;
        return false;
    }
    starts.push_back({std::string(program), std::string(block)});
    return true;
}

}  // namespace ttafel::platform

namespace ttafel::platform {

std::string DirectoryFileSystem::inside(std::string_view name) const {
    std::string_view trimmed = trimname(name);
    // An empty name stays empty; joined to the base it would name the folder itself.
    if (trimmed.empty() || trimmed[0] == '/') return std::string(trimmed);
    return base_ + "/" + std::string(trimmed);
}

bool DirectoryFileSystem::exists(std::string_view name) { return posix_.exists(inside(name)); }

std::unique_ptr<RecordFile> DirectoryFileSystem::openrecords(std::string_view name, int reclen,
                                                             Access access) {
    return posix_.openrecords(inside(name), reclen, access);
}

std::unique_ptr<OutputChannel> DirectoryFileSystem::openoutput(std::string_view name) {
    // Device names must go through unchanged, or "LPT1:" would become a file in the base folder.
    if (posix_.devices().find(name)) return posix_.openoutput(name);
    return posix_.openoutput(inside(name));
}

std::unique_ptr<InputFile> DirectoryFileSystem::openinput(std::string_view path) {
    return posix_.openinput(inside(path));
}

std::unique_ptr<Replacement> DirectoryFileSystem::openreplacement(std::string_view path) {
    return posix_.openreplacement(inside(path));
}

std::unique_ptr<OutputChannel> DirectoryFileSystem::openappend(std::string_view path) {
    return posix_.openappend(inside(path));
}

FileIdentity DirectoryFileSystem::identity(std::string_view path) {
    return posix_.identity(inside(path));
}

FolderListing DirectoryFileSystem::listfolder(std::string_view path) {
    return posix_.listfolder(inside(path));
}

bool DirectoryFileSystem::samefile(std::string_view output, std::string_view file) {
    return posix_.samefile(posix_.devices().find(output) ? std::string(output) : inside(output),
                           inside(file));
}

}  // namespace ttafel::platform
