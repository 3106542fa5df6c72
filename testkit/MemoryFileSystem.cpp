#include "testkit/MemoryFileSystem.h"

#include "platform/FileError.h"
#include "platform/PathInFolder.h"
#include "testkit/MemoryStream.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr const char* NotRegularReason = "not a regular file (a FIFO, socket or device)";

}

struct TMemoryFileSystem::TFile {
    std::string Data;
    uint64_t Number = 0;
    bool Locked = false;
    TFileSystem::TClock::time_point Modified;
};

namespace {

// The file's bytes as they were at the opening, failing every read when the
// test says so.
class TMemoryFileSource final : public TByteSource {
public:
    // Takes the bytes and the fault by value, so appends made and faults set after the opening do
    // not reach a source already open.
    TMemoryFileSource(std::string data, std::optional<std::string> readFault, TFileIdentity identity)
        : Source_(std::move(data))
        , ReadFault_(std::move(readFault))
        , Identity_(identity)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (ReadFault_)
            throw EFileError(TFileFailure::ReadFailed, *ReadFault_);
        return Source_.Read(buffer, capacity);
    }
    std::optional<TFileIdentity> Identity() const override { return Identity_; }

private:
    TMemorySource Source_;
    std::optional<std::string> ReadFault_;
    TFileIdentity Identity_;
};

}

// Standard input as the system's stream gives it: what one reading took is
// gone for the next.
class TMemoryFileSystem::TStandardInput final : public TByteSource {
public:
    explicit TStandardInput(TMemoryFileSystem& system)
        : System_(system)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (const TFault* fault = System_.FaultAt("-"); fault && fault->Read)
            throw EFileError(TFileFailure::ReadFailed, *fault->Read);
        size_t& taken = System_.StandardInputTaken_;
        size_t count = std::min(capacity, System_.StandardInput.size() - std::min(taken, System_.StandardInput.size()));
        System_.StandardInput.copy(buffer, count, taken);
        taken += count;
        return count;
    }

private:
    TMemoryFileSystem& System_;
};

// Appends as platform/AppendFile.h does: whole lines only when a write
// fails, the file created for it removed when it stays empty, and a file
// that another took the path of after it was written to reported at Close.
class TMemoryFileSystem::TAppending final : public TByteSink {
public:
    TAppending(TMemoryFileSystem& system, std::string path, std::shared_ptr<TFile> file, bool created, TTurns turns)
        : System_(system)
        , Path_(std::move(path))
        , File_(std::move(file))
        , Created_(created)
        , Turns_(turns)
    {
        if (turns == TTurns::WholeUse)
            Turn_ = System_.TakeLock(File_);
        LengthAtTurn_ = File_->Data.size();
    }

    // Adds what fits, charges it to the path's room and throws if the block was cut. The event set
    // for the path runs last, and only after a whole block, so it sees the new bytes and can
    // replace the file before Close looks.
    void Append(std::string_view block, TBlockStart start) override
    {
        std::shared_ptr<void> turn = Turns_ == TTurns::PerBlock ? System_.TakeLock(File_) : nullptr;
        size_t before = File_->Data.size();
        size_t room = System_.WriteRoom(Path_);
        // Room without a limit is SIZE_MAX, and adding the current size would wrap around: with 5
        // bytes in the file the sum would be 4.
        size_t capacity = room > SIZE_MAX - before ? SIZE_MAX : before + room;
        bool whole = AppendWithin(File_->Data, block, start, capacity, Appended_);
        // Charged before the throw, so the part kept from a cut block uses up room as well.
        System_.Wrote(Path_, File_->Data.size() - before);
        if (!whole)
            System_.ThrowWriteFailed(Path_);
        turn.reset();
        System_.Appended(Path_);
    }

    // Once bytes were appended, a path that leads to another file or to none is an error. With
    // none appended it passes in silence, and a file created for this sink is erased only while it
    // is empty and still at its path, so that nobody else's file or bytes are lost.
    void Close() override
    {
        std::shared_ptr<void> turn = std::move(Turn_);
        if (Appended_ > 0 && System_.FileAt(Path_) != File_)
            throw EFileError(TFileFailure::Replaced, {});
        if (Created_ && Appended_ == 0 && File_->Data.empty() && System_.FileAt(Path_) == File_)
            System_.Files_.erase(Path_);
    }

    uint64_t BytesAppended() const override { return Appended_; }
    std::unique_ptr<TByteSource> ReadFromStart() override { return System_.Contents(Path_, File_); }
    void TakeBackAll() override
    {
        if (Turns_ != TTurns::WholeUse)
            throw std::logic_error("TakeBackAll needs the turn for the whole use");
        File_->Data.resize(LengthAtTurn_);
        Appended_ = 0;
    }
    std::optional<TFileIdentity> Identity() const override { return TFileIdentity { 0, File_->Number }; }

private:
    TMemoryFileSystem& System_;
    std::string Path_;
    std::shared_ptr<TFile> File_;
    bool Created_;
    TTurns Turns_;
    std::shared_ptr<void> Turn_;
    size_t LengthAtTurn_ = 0;
    uint64_t Appended_ = 0;
};

// Replaces as platform/ReplacedFile.h does: a new file beside the old one,
// named after it, that takes its path only at Commit, and is removed when
// it goes uncommitted.
class TMemoryFileSystem::TReplacing final : public TReplacingFile {
public:
    TReplacing(TMemoryFileSystem& system, std::string path, std::string newPath)
        : System_(system)
        , Path_(std::move(path))
        , NewPath_(std::move(newPath))
        , File_(System_.Created(NewPath_))
    {
    }

    ~TReplacing() override
    {
        if (!Committed_ && System_.FileAt(NewPath_) == File_)
            System_.Files_.erase(NewPath_);
    }

    const std::string& NewPath() const override { return NewPath_; }

    // What fits goes in before the failure, as a write to a full disk leaves it.
    void Write(std::string_view bytes) override
    {
        size_t room = System_.WriteRoom(Path_);
        File_->Data.append(bytes.substr(0, room));
        System_.TakeWriteRoom(Path_, std::min(room, bytes.size()));
        File_->Modified = System_.Now();
        if (bytes.size() > room)
            System_.ThrowWriteFailed(Path_);
    }

    void Commit() override
    {
        if (const TFault* fault = System_.FaultAt(Path_); fault && fault->Replace)
            throw EFileError(TFileFailure::WriteFailed, *fault->Replace);
        if (System_.LookAtPath(Path_).Kind == TPathKind::Folder)
            throw EFileError(TFileFailure::WriteFailed, "Is a directory");
        System_.Files_.erase(NewPath_);
        System_.Others_.erase(Path_);
        System_.DanglingLinks_.erase(Path_);
        System_.Files_[Path_] = File_;
        Committed_ = true;
    }

private:
    TMemoryFileSystem& System_;
    std::string Path_;
    std::string NewPath_;
    std::shared_ptr<TFile> File_;
    bool Committed_ = false;
};

class TMemoryFileSystem::TLocked final : public TLockedFile {
public:
    TLocked(TMemoryFileSystem& system, std::string path, std::shared_ptr<TFile> file, bool created)
        : System_(system)
        , Path_(std::move(path))
        , File_(std::move(file))
        , Created_(created)
        , Lock_(System_.TakeLock(File_))
    {
    }

    // A file that the locking created goes away again if nothing was written through this object.
    // The other two checks spare bytes that came in another way and a file that has since taken
    // the path.
    ~TLocked() override
    {
        if (Created_ && !Written_ && File_->Data.empty() && System_.FileAt(Path_) == File_)
            System_.Files_.erase(Path_);
    }

    std::string ReadFromStart(size_t limit) override
    {
        if (const TFault* fault = System_.FaultAt(Path_); fault && fault->Read)
            throw EFileError(TFileFailure::ReadFailed, *fault->Read);
        // A limit beyond the end gives the whole file.
        return File_->Data.substr(0, limit);
    }

    // A write that does not fit changes nothing: the system's in-place
    // write of a few bytes fails before it writes, or writes them all.
    void WriteFromStart(std::string_view text) override
    {
        if (text.size() > System_.WriteRoom(Path_))
            System_.ThrowWriteFailed(Path_);
        // Overwrites without cutting the rest off: "7" over "123" leaves "723", while "4567" over
        // "12" makes the file longer.
        File_->Data.replace(0, std::min(text.size(), File_->Data.size()), text);
        System_.Wrote(Path_, text.size());
        // Set for an empty text too, so the destructor then keeps the empty file.
        Written_ = true;
    }

    void Replace(std::string_view text) override
    {
        WriteFromStart(text);
        File_->Data.resize(text.size());
    }

private:
    TMemoryFileSystem& System_;
    std::string Path_;
    std::shared_ptr<TFile> File_;
    bool Created_;
    bool Written_ = false;
    // Must be declared after System_ and File_, as its initializer uses both members; the `file`
    // argument has been moved from by then.
    std::shared_ptr<void> Lock_;
};

TMemoryFileSystem::TMemoryFileSystem() = default;
TMemoryFileSystem::~TMemoryFileSystem() = default;

void TMemoryFileSystem::WriteFile(const std::string& path, std::string bytes)
{
    Files_[path] = std::make_shared<TFile>(TFile { std::move(bytes), NextFile_++, false, Now() });
}

void TMemoryFileSystem::RewriteFile(const std::string& path, std::string bytes)
{
    std::shared_ptr<TFile> file = FileAt(path);
    if (!file)
        throw std::logic_error("no file to rewrite at " + path);
    file->Data = std::move(bytes);
    file->Modified = Now();
}

std::optional<std::string> TMemoryFileSystem::FileBytes(const std::string& path) const
{
    std::shared_ptr<TFile> file = FileAt(path);
    return file ? std::optional<std::string>(file->Data) : std::nullopt;
}

std::vector<std::string> TMemoryFileSystem::FilePaths() const
{
    std::vector<std::string> paths;
    for (const auto& [path, file] : Files_)
        paths.push_back(path);
    return paths;
}

void TMemoryFileSystem::AddFolder(const std::string& path)
{
    Folders_.insert(path);
}

void TMemoryFileSystem::AddOther(const std::string& path)
{
    Others_.insert(path);
}

void TMemoryFileSystem::AddDanglingLink(const std::string& path, std::string target)
{
    DanglingLinks_[path] = std::move(target);
}

// Moves the TFile itself, so its identity goes along, and drops a file already at `to`. Faults and
// events stay with the old path. Erasing before inserting keeps the file even when both paths are
// the same.
void TMemoryFileSystem::Rename(const std::string& from, const std::string& to)
{
    std::shared_ptr<TFile> file = FileAt(from);
    if (!file)
        throw std::logic_error(from + ": no file to rename");
    Files_.erase(from);
    Files_[to] = std::move(file);
}

void TMemoryFileSystem::FailOpen(const std::string& path, std::string reason)
{
    Faults_[path].Open = std::move(reason);
}

void TMemoryFileSystem::FailRead(const std::string& path, std::string reason)
{
    Faults_[path].Read = std::move(reason);
}

void TMemoryFileSystem::ClearFaults(const std::string& path)
{
    Faults_.erase(path);
}

// The room is for all writes to the path together: with 10 bytes set, a write of 4 leaves 6 for
// the next.
void TMemoryFileSystem::FailWriteAfter(const std::string& path, size_t bytes, std::string reason)
{
    Faults_[path].WriteRoom = bytes;
    Faults_[path].WriteReason = std::move(reason);
}

void TMemoryFileSystem::FailReplace(const std::string& path, std::string reason)
{
    Faults_[path].Replace = std::move(reason);
}

void TMemoryFileSystem::AfterAppendTo(const std::string& path, std::function<void()> event)
{
    AfterAppend_[path] = std::move(event);
}

// Counted from the start, not from this call. An event whose time has already passed runs at the
// next Sleep, even one of zero length.
void TMemoryFileSystem::At(std::chrono::milliseconds sinceStart, std::function<void()> event)
{
    Events_.push_back({ sinceStart, std::move(event) });
}

std::chrono::milliseconds TMemoryFileSystem::Elapsed() const
{
    return Elapsed_;
}

TPathLook TMemoryFileSystem::LookAtPath(const std::string& path)
{
    if (std::shared_ptr<TFile> file = FileAt(path))
        return { TPathKind::Regular, TFileIdentity { 0, file->Number }, {}, file->Modified, file->Data.size() };
    if (Others_.contains(path))
        return { TPathKind::Other, std::nullopt, {} };
    if (auto link = DanglingLinks_.find(path); link != DanglingLinks_.end())
        return { TPathKind::DanglingLink, std::nullopt, link->second };
    // Named by a path inside it, with the system's separator.
    auto inside = [&](const auto& entry) { return entry.first.starts_with(PathInFolder(path, "")); };
    if (Folders_.contains(path) || std::any_of(Files_.begin(), Files_.end(), inside))
        return { TPathKind::Folder, std::nullopt, {} };
    return {};
}

// Reading creates nothing, so a missing file or a dangling link is an error. A fault of any sort
// on a special file skips the empty answer, and Opened then refuses the path.
std::unique_ptr<TByteSource> TMemoryFileSystem::OpenToRead(const std::string& path, TFileKinds kinds)
{
    // A FIFO that nothing writes to reads as empty once it opens.
    if (kinds == TFileKinds::Any && Others_.contains(path) && !FaultAt(path))
        return std::make_unique<TMemorySource>("");
    std::shared_ptr<TFile> file = Opened(path, TFileFailure::NotOpened);
    if (!file)
        throw EFileError(TFileFailure::NotOpened, "No such file or directory");
    return Contents(path, file);
}

std::unique_ptr<TByteSource> TMemoryFileSystem::OpenStandardInput()
{
    return std::make_unique<TStandardInput>(*this);
}

std::unique_ptr<TByteSink> TMemoryFileSystem::OpenToAppend(const std::string& path, TMissingFile missing, TTurns turns)
{
    std::shared_ptr<TFile> file = Opened(path, TFileFailure::NotOpened);
    // Noted before `file` is filled in, since the sink needs to know at Close whether the file was
    // made for it.
    bool created = !file;
    if (!file && missing == TMissingFile::LeaveMissing)
        return nullptr;
    if (!file)
        file = Created(path);
    return std::make_unique<TAppending>(*this, path, std::move(file), created, turns);
}

std::unique_ptr<TReplacingFile> TMemoryFileSystem::OpenToReplace(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    std::string newPath = path.substr(0, name) + "." + path.substr(name) + "." + std::to_string(++Replacements_);
    if (const TFault* fault = FaultAt(path); fault && fault->Open)
        throw EFileError(TFileFailure::NotOpened, *fault->Open, newPath);
    return std::make_unique<TReplacing>(*this, path, std::move(newPath));
}

std::unique_ptr<TLockedFile> TMemoryFileSystem::Lock(const std::string& path, const std::string& /*createdLike*/)
{
    std::shared_ptr<TFile> file = Opened(path, TFileFailure::NotRegular);
    bool created = !file;
    if (!file)
        file = Created(path);
    return std::make_unique<TLocked>(*this, path, std::move(file), created);
}

std::optional<std::string> TMemoryFileSystem::PeekLocked(const std::string& path, size_t limit)
{
    std::shared_ptr<TFile> file = Opened(path, TFileFailure::NotRegular);
    if (!file)
        return std::nullopt;
    if (const TFault* fault = FaultAt(path); fault && fault->Read)
        throw EFileError(TFileFailure::ReadFailed, *fault->Read);
    return file->Data.substr(0, limit);
}

// The number rises before the fault is looked up, so a failed attempt uses one up too. The fault
// is the one set on the folder, while the error names the file.
std::string TMemoryFileSystem::CreateSpoolFile()
{
    std::string path = "/tmp/quorvane-stdin-" + std::to_string(++Spools_);
    if (const TFault* fault = FaultAt("/tmp"); fault && fault->Open)
        throw EFileError(TFileFailure::NotOpened, *fault->Open, path);
    Created(path);
    return path;
}

void TMemoryFileSystem::SpoolStandardInput(const std::string& path)
{
    if (const TFault* fault = FaultAt("-"); fault && fault->Read)
        throw EFileError(TFileFailure::ReadFailed, *fault->Read);
    std::shared_ptr<TFile> file = FileAt(path);
    if (!file)
        file = Created(path);
    size_t room = WriteRoom(path);
    std::string_view left = std::string_view(StandardInput).substr(std::min(StandardInputTaken_, StandardInput.size()));
    file->Data = left.substr(0, room);
    StandardInputTaken_ += file->Data.size();
    Wrote(path, file->Data.size());
    if (left.size() > room)
        ThrowWriteFailed(path);
}

void TMemoryFileSystem::RemoveFile(const std::string& path)
{
    Files_.erase(path);
}

std::optional<uint64_t> TMemoryFileSystem::FreeSpace(const std::string& /*path*/)
{
    return FreeBytes;
}

TFileSystem::TClock::time_point TMemoryFileSystem::Now()
{
    return Start_ + Elapsed_;
}

int64_t TMemoryFileSystem::CalendarTime()
{
    return CalendarAtStart + std::chrono::duration_cast<std::chrono::seconds>(Elapsed_).count();
}

// The clock jumps to the end of the sleep first, so each event run here sees the full time
// elapsed. Events run in order of their times, and those with equal times in the order they were
// added.
void TMemoryFileSystem::Sleep(std::chrono::milliseconds duration)
{
    Elapsed_ += duration;
    for (;;) {
        auto due = std::min_element(Events_.begin(), Events_.end(),
            [](const TEvent& one, const TEvent& other) { return one.SinceStart < other.SinceStart; });
        if (due == Events_.end() || due->SinceStart > Elapsed_)
            return;
        // Taken out of the list before it runs, as the event may itself call At or Sleep and so
        // change the list.
        std::function<void()> run = std::move(due->Run);
        Events_.erase(due);
        run();
    }
}

std::shared_ptr<TMemoryFileSystem::TFile> TMemoryFileSystem::FileAt(const std::string& path) const
{
    auto file = Files_.find(path);
    return file == Files_.end() ? nullptr : file->second;
}

const TMemoryFileSystem::TFault* TMemoryFileSystem::FaultAt(const std::string& path) const
{
    auto fault = Faults_.find(path);
    return fault == Faults_.end() ? nullptr : &fault->second;
}

// The common check before a file is used. Null means that no file is there, which includes a
// dangling link, and the caller decides whether to create one. `refused` applies to special files
// only; folders and open faults give NotOpened.
std::shared_ptr<TMemoryFileSystem::TFile> TMemoryFileSystem::Opened(const std::string& path, TFileFailure refused)
{
    if (const TFault* fault = FaultAt(path); fault && fault->Open)
        throw EFileError(TFileFailure::NotOpened, *fault->Open);
    TPathKind kind = LookAtPath(path).Kind;
    if (kind == TPathKind::Folder)
        throw EFileError(TFileFailure::NotOpened, "Is a directory");
    if (kind == TPathKind::Other)
        throw EFileError(refused, NotRegularReason);
    return FileAt(path);
}

std::unique_ptr<TByteSource> TMemoryFileSystem::Contents(const std::string& path, const std::shared_ptr<TFile>& file)
{
    const TFault* fault = FaultAt(path);
    return std::make_unique<TMemoryFileSource>(
        file->Data, fault ? fault->Read : std::nullopt, TFileIdentity { 0, file->Number });
}

// The link is dropped as well, or it would come to light again once the new file is removed. Its
// target gets no entry.
std::shared_ptr<TMemoryFileSystem::TFile> TMemoryFileSystem::Created(const std::string& path)
{
    DanglingLinks_.erase(path);
    WriteFile(path, {});
    return FileAt(path);
}

std::shared_ptr<void> TMemoryFileSystem::TakeLock(const std::shared_ptr<TFile>& file)
{
    if (file->Locked)
        throw std::logic_error("a lock taken twice in one process: the system would wait for itself");
    file->Locked = true;
    struct THold {
        std::shared_ptr<TFile> File;
        ~THold() { File->Locked = false; }
    };
    return std::make_shared<THold>(THold { file });
}

// SIZE_MAX stands for no limit, and is what a path without a write fault gets.
size_t TMemoryFileSystem::WriteRoom(const std::string& path) const
{
    const TFault* fault = FaultAt(path);
    return fault && fault->WriteRoom ? *fault->WriteRoom : SIZE_MAX;
}

void TMemoryFileSystem::Wrote(const std::string& path, size_t bytes)
{
    if (std::shared_ptr<TFile> file = FileAt(path))
        file->Modified = Now();
    TakeWriteRoom(path, bytes);
}

void TMemoryFileSystem::TakeWriteRoom(const std::string& path, size_t bytes)
{
    auto fault = Faults_.find(path);
    if (fault != Faults_.end() && fault->second.WriteRoom)
        *fault->second.WriteRoom -= std::min(bytes, *fault->second.WriteRoom);
}

// The path must have a fault entry, as it is used unchecked. A path without one has unlimited
// room.
void TMemoryFileSystem::ThrowWriteFailed(const std::string& path) const
{
    throw EFileError(TFileFailure::WriteFailed, FaultAt(path)->WriteReason);
}

void TMemoryFileSystem::Appended(const std::string& path)
{
    auto event = AfterAppend_.find(path);
    if (event == AfterAppend_.end())
        return;
    // Taken out before it runs, so each event runs once and may set the next one for the same
    // path.
    std::function<void()> run = std::move(event->second);
    AfterAppend_.erase(event);
    run();
}
