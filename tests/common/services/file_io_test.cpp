/*
 * Checks the file writers and readers on real files in a scratch folder. Rows are handed over in
 * batches; while the file is locked the batches wait in the writer, and a later write or the end
 * of the writer puts them out in order. Any other refusal tested here ends storing with a printed
 * message. Locks are either imitated by an open function that the fixture switches through locked_
 * and locked_errno_, or really held by a forked child.
 */
#include "common/services/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/log.hpp"

namespace {

namespace fs = std::filesystem;
using qel::CsvCell;
using qel::CsvFileWriter;
using qel::CsvRow;
using qel::FileWriter;

// Binary mode keeps CR LF as it is in the file. A missing file reads as empty text, so a test that
// expects an empty file must also check that it exists.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch folder per test, removed afterwards.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs side by side out of each other's folders; the removal
    // below clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() /
           ("file_io_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  [[nodiscard]] fs::path file(const std::string& name) const { return dir_ / name; }

  // Opens like open(2), except that while `locked` is set the file is held by another program
  // (a lease: open(2) refuses with EWOULDBLOCK), or refused with the errno set.
  [[nodiscard]] qel::OpenFunction lockable_open() {
    // Captures the fixture and looks at the flag on every open, so a test can lock and free the
    // file while a writer exists.
    return [this](const char* path, int flags, mode_t mode) {
      if (locked_.load()) {
        // Set just before returning -1, as open(2) does, because the caller learns the reason from
        // errno.
        errno = locked_errno_;
        return -1;
      }
      return ::open(path, flags, mode);
    };
  }

  fs::path dir_;
  std::atomic<bool> locked_{false};
  int locked_errno_ = EWOULDBLOCK;
};

TEST_F(FileIoTest, AppendingToAnExistingFileKeepsItsHeaderSingle) {
  const auto path = file("rewards.csv");
  const std::vector<CsvRow> header{{"Item", "Quantity", "Cost"}};
  {
    CsvFileWriter writer(path, false, header);
    writer.write_data({{"Jade", 2, 3.3}});
  }
  {
    CsvFileWriter writer(path, false, header);
    writer.write_data({{"Gold", 1, 0.5}, {"Crystal", 10, 123.456}});
  }
  EXPECT_EQ(read_all(path),
            "Item,Quantity,Cost\r\nJade,2,3.3\r\nGold,1,0.5\r\nCrystal,10,123.456\r\n");
  // The reader leaves the header out: the file has four lines and three rows come back, with
  // numbers as text.
  const auto rows = qel::CsvFileReader(path).read_data();
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0], (support::csv::Row{"Jade", "2", "3.3"}));
}

TEST_F(FileIoTest, DeletingTheExistingFileStartsOverWithTheHeader) {
  const auto path = file("profits.csv");
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the writer starts.
  std::ofstream(path) << "old,data\r\n";
  CsvFileWriter writer(path, true, {{"Item", "Profit"}});
  writer.write_data({{"Jade", 1}});
  EXPECT_EQ(read_all(path), "Item,Profit\r\nJade,1\r\n");
}

TEST_F(FileIoTest, OpeningAWriterCreatesTheFileEvenWithoutHeaderRows) {
  const auto path = file("empty.csv");
  const CsvFileWriter writer(path, false);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(read_all(path), "");
}

TEST_F(FileIoTest, RowsWrittenWhileTheFileIsLockedArriveInOrderOnceItIsFree) {
  for (const int denied : {EWOULDBLOCK}) {
    SCOPED_TRACE(denied);
    const auto path = file("locked_" + std::to_string(denied) + ".csv");
    locked_errno_ = denied;
    locked_ = true;
    // Created while locked: the header itself waits, ahead of the data.
    CsvFileWriter writer(path, false, {{"Item", "Quantity"}}, lockable_open());
    writer.write_data({{"first", 1}});
    writer.write_data({{"second", 2}, {"third", 3}});
    EXPECT_FALSE(fs::exists(path));
    // Batches are counted, not rows: one for the header and one for each of the two writes,
    // although the second write carries two rows.
    EXPECT_EQ(writer.pending_batches(), 3U);
    EXPECT_TRUE(writer.storing());

    locked_ = false;
    // Writing again is what sends the waiting batches out, ahead of the new row; clearing the flag
    // alone does nothing.
    writer.write_data({{"fourth", 4}});
    EXPECT_EQ(read_all(path), "Item,Quantity\r\nfirst,1\r\nsecond,2\r\nthird,3\r\nfourth,4\r\n");
    EXPECT_EQ(writer.pending_batches(), 0U);
  }
}

// Another program's lock, flock(2) or a POSIX record lock, held in a child process: rows wait
// until it is released and then arrive in order.
TEST_F(FileIoTest, RowsWaitWhileAnotherProgramHoldsALock) {
  const struct {
    const char* kind;
    bool record_lock;
  } cases[] = {{"flock", false}, {"record lock", true}};
  for (const auto& [kind, record_lock] : cases) {
    SCOPED_TRACE(kind);
    const auto path = file(std::string(kind) + ".csv");
    std::ofstream(path) << "Item\r\n";
    int to_child[2];
    int from_child[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(from_child), 0);
    // A separate process is needed because POSIX record locks belong to a process and never
    // conflict with its own requests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      // The zeroed start and length, counted from the start of the file, cover the whole file
      // however far it grows. The word struct is required, since flock is also the name of a
      // function.
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      const bool held = fd >= 0 && (record_lock ? ::fcntl(fd, F_SETLK, &range) == 0
                                                : ::flock(fd, LOCK_EX | LOCK_NB) == 0);
      // The child reports through the pipe, as a failed assertion there would not reach the
      // parent's test result.
      const char mark = held ? '1' : '0';
      (void)!::write(from_child[1], &mark, 1);
      char go = 0;
      (void)!::read(to_child[0], &go, 1);  // holds the lock until told
      ::_exit(0);
    }
    char mark = 0;
    // Blocks until the child has tried for its lock, so the writer below cannot get in first.
    ASSERT_EQ(::read(from_child[0], &mark, 1), 1);
    ASSERT_EQ(mark, '1');

    CsvFileWriter writer(path, false, {{"Item"}});
    writer.write_data({{"first"}});
    writer.write_data({{"second"}});
    EXPECT_TRUE(writer.storing());
    // Two, not three: the file already existed, so no header batch was added.
    EXPECT_EQ(writer.pending_batches(), 2U);
    EXPECT_EQ(read_all(path), "Item\r\n");

    (void)!::write(to_child[1], "g", 1);
    // Once the child has been waited for, its exit has released the lock, so the next write finds
    // the file free.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
    writer.write_data({{"third"}});
    EXPECT_EQ(read_all(path), "Item\r\nfirst\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(writer.pending_batches(), 0U);
  }
}

// Refusals that waiting does not cure end storing at once, with one message naming the file:
// rows are never kept for a file that will not take them.
TEST_F(FileIoTest, APermanentRefusalEndsStoringWithOneMessage) {
  for (const int refused : {EACCES, EPERM, EROFS, ENOENT, EBUSY}) {
    SCOPED_TRACE(refused);
    const auto path = file("refused_" + std::to_string(refused) + ".txt");
    locked_errno_ = refused;
    locked_ = true;
    const support::CapturedOutput output;
    FileWriter writer(path, true, lockable_open());
    // The first write meets the refusal and its line is reported as lost. The other two are
    // dropped without a word, which is why the expected message counts 1 line, not 3.
    for (int i = 0; i < 3; ++i) writer.write_data({"secret row " + std::to_string(i) + "\n"});
    EXPECT_FALSE(writer.storing());
    EXPECT_EQ(writer.pending_batches(), 0U);
    EXPECT_EQ(output.out(), "Failed to open '" + path.string() +
                                "' file, no additional data will be stored:\n\t[Errno " +
                                std::to_string(refused) + "] " + std::strerror(refused) + ": '" +
                                path.string() + "'\n1 line(s) were not written to '" +
                                path.string() + "'\n");
    // The message may give the number of lost lines but not their content.
    EXPECT_EQ(output.out().find("secret row"), std::string::npos);
  }
  locked_ = false;
}

// A symbolic link planted where the rows go would have them appended to whatever it names.
TEST_F(FileIoTest, TheFileIsNeverWrittenThroughASymbolicLink) {
  const auto target = file("elsewhere.txt");
  std::ofstream(target) << "untouched\n";
  const auto path = file("rewards.csv");
  fs::create_symlink(target, path);
  const support::CapturedOutput output;
  CsvFileWriter writer(path, false, {{"Item"}});
  writer.write_data({{"Jade"}});
  // ELOOP is what open(2) returns on Linux for a link when told not to follow it. It counts as a
  // lasting refusal, not as a lock.
  EXPECT_FALSE(writer.storing());
  EXPECT_EQ(read_all(target), "untouched\n");
  EXPECT_NE(output.out().find("Failed to open '" + path.string() +
                              "' file, no additional data will be stored:\n\t[Errno " +
                              std::to_string(ELOOP) + "]"),
            std::string::npos)
      << output.out();
}

TEST_F(FileIoTest, WaitingLinesAreWrittenWhenTheWriterEnds) {
  const auto path = file("lines.txt");
  {
    FileWriter writer(path, true, lockable_open());
    // Locked only after the writer exists, and freed just before the scope closes, so nothing but
    // the end of the writer can put the lines out.
    locked_ = true;
    writer.write_data({"a\n", "b\n"});
    locked_ = false;
  }
  EXPECT_EQ(read_all(path), "a\nb\n");
}

TEST_F(FileIoTest, LinesStillLockedWhenTheWriterEndsAreReportedByFileName) {
  const auto path = file("held.txt");
  const support::CapturedOutput output;
  {
    FileWriter writer(path, true, lockable_open());
    locked_ = true;
    writer.write_data({"a\n", "b\n"});
  }
  // This report goes to the error stream, unlike the open and remove failures, which go to
  // standard output.
  EXPECT_EQ(output.err(), "Failed to write 2 waiting line(s) to '" + path.string() +
                              "': the file stayed locked\n");
}

TEST_F(FileIoTest, AnyOtherFailureEndsStoringAndNamesTheFileAndWhatWasLost) {
  // The folder is missing, but the lock hides that at first: one line waits. Once unlocked, the
  // open fails with error 2, and the message counts the waiting line and the two new ones, 3 in
  // all.
  const auto path = file("missing_folder/out.txt");
  const support::CapturedOutput output;
  FileWriter writer(path, true, lockable_open());
  locked_ = true;
  writer.write_data({"kept while locked\n"});
  locked_ = false;
  writer.write_data({"x\n", "y\n"});
  EXPECT_FALSE(writer.storing());
  EXPECT_EQ(output.out(), "Failed to open '" + path.string() +
                              "' file, no additional data will be stored:\n\t[Errno 2] No such "
                              "file or directory: '" +
                              path.string() + "'\n3 line(s) were not written to '" + path.string() +
                              "'\n");
  // Once off, storing stays off even when the folder appears.
  fs::create_directories(path.parent_path());
  writer.write_data({"z\n"});
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileIoTest, AFailedRemovalEndsStoringAndSaysSo) {
  // A folder that is not empty cannot be removed as a file, not even by root.
  const auto path = file("in_the_way");
  fs::create_directories(path / "inside");
  const support::CapturedOutput output;
  CsvFileWriter writer(path, true, {{"Item"}});
  // Storing is already off, so this row is dropped and adds nothing to the single message expected
  // below.
  writer.write_data({{"Jade"}});
  EXPECT_FALSE(writer.storing());
  EXPECT_EQ(output.out(), "Failed to remove '" + path.string() +
                              "' file, data will not be stored:\n\t[Errno 39] Directory not "
                              "empty: '" +
                              path.string() + "'\n");
}

// Floating-point cells take the shortest digits that read back as the same number, and whole ones
// keep '.0', so 2.0 stays distinct from an integer 2. An empty optional gives an empty cell.
TEST(CsvCell, CellsAreWrittenInTheirTextForm) {
  const struct {
    CsvCell cell;
    const char* text;
  } cases[] = {
      {CsvCell("plain"), "plain"},
      {CsvCell(std::string("text")), "text"},
      {CsvCell(42), "42"},
      {CsvCell(-7LL), "-7"},
      {CsvCell(3.3), "3.3"},
      {CsvCell(123.456), "123.456"},
      {CsvCell(2.0), "2.0"},
      {CsvCell(0.00001), "1e-05"},  // exponent form from below 1e-04
      {CsvCell(1e16), "1e+16"},     // and from 1e16 up
      {CsvCell(true), "True"},
      {CsvCell(false), "False"},
      {CsvCell(std::nullopt), ""},
      {CsvCell(std::optional<double>()), ""},
      {CsvCell(std::optional<double>(0.5)), "0.5"},
  };
  for (const auto& [cell, text] : cases) EXPECT_EQ(cell.text(), text);
}

TEST_F(FileIoTest, CellsNeedingQuotesAreQuotedAndEveryRecordEndsWithCrLf) {
  const auto path = file("quoted.csv");
  CsvFileWriter writer(path, true);
  // A comma, a quote or a line break each forces quotes, and inner quotes are doubled. The empty
  // last cell stays bare but keeps its comma, so the record still has four cells.
  writer.write_data({{"a,b", "say \"hi\"", "two\nlines", std::nullopt}});
  EXPECT_EQ(read_all(path), "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
}

TEST_F(FileIoTest, FileReaderKeepsEveryLineEnd) {
  const auto path = file("mixed.txt");
  // A lone CR ends a line just as LF and CR LF do, and the last line is returned although nothing
  // ends it.
  std::ofstream(path, std::ios::binary) << "one\r\ntwo\nthree\rlast";
  EXPECT_EQ(qel::FileReader(path).read_data(),
            (std::vector<std::string>{"one\r\n", "two\n", "three\r", "last"}));
}

TEST_F(FileIoTest, ReadersOfAMissingFilePrintTheFailureAndGiveNothing) {
  const auto path = file("absent.csv");
  const support::CapturedOutput output;
  EXPECT_TRUE(qel::FileReader(path).read_data().empty());
  EXPECT_TRUE(qel::CsvFileReader(path).read_data().empty());
  const std::string failure = "Failed to open '" + path.string() + "' file:\n\t";
  EXPECT_EQ(
      output.out().find(failure + "[Errno 2] No such file or directory: '" + path.string() + "'\n"),
      0U)
      << output.out();
  // The search starts behind the first message's opening, so it can only match a second one,
  // printed by the CSV reader.
  EXPECT_NE(output.out().find(failure, failure.size()), std::string::npos) << output.out();
  EXPECT_TRUE(qel::FileReader(dir_).read_data().empty()) << "a folder is no file";
  EXPECT_NE(output.out().find("[Errno 21] Is a directory"), std::string::npos) << output.out();
}

}  // namespace
