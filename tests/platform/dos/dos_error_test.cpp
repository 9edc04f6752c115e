/*
 * Checks two tables row by row: the DOS code that an errno value becomes, and the text that a code
 * gets both from the message function and from an exception built with it.
 */
#include "platform/dos/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(DosErrors, ErrnoMapsToDosCodes) {
  const struct {
    int err, code;
  } table[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EPERM, 5},   {EEXIST, 5},
      {ENOTEMPTY, 5}, {EROFS, 19}, {EXDEV, 17}, {ENOSPC, 101}, {EIO, 30}, {ENOMEDIUM, 21},
      {EOVERFLOW, 31},
  };
  // Four errno values share code 5, so the errno is printed to tell which row failed.
  for (const auto& row : table) EXPECT_EQ(dos::DosErrorFromErrno(row.err), row.code) << row.err;
}

TEST(DosErrors, MessagesAreTheRunTimesTexts) {
  const struct {
    int code;
    const char* text;
  } table[] = {
      {2, "File not found"},   {3, "Invalid filename"},        {4, "Too many open files"},
      {5, "File access denied"}, {15, "Invalid drive"},        {100, "Read beyond end of file"},
      {101, "Disk full"},      {21, "I/O error 21"},           {103, "I/O error 103"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(dos::InOutErrorMessage(row.code), row.text);
    const dos::EInOutError e(row.code);
    EXPECT_STREQ(e.what(), row.text);
    EXPECT_EQ(e.ErrorCode, row.code);
  }
}

}  // namespace
