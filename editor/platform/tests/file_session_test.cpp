#include <gtest/gtest.h>

#include <string>

#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// What a session met stays so for it: a regular file stays one and a parse
// stays the file's, also when another writer changes the file meanwhile;
// its own writes are seen at once, and a file it found missing is looked
// for again. Without a session every call sees the disk.
TEST(FileSession, WhatASessionMetStaysSoAndItsOwnWritesAreSeen) {
  TempDir dir;
  const AnsiString a = dir.Win() + "a.ini", later = dir.Win() + "later.ini";
  dir.Write("a.ini", "[s]\r\nk=1\r\n");
  TFileSession session;
  EXPECT_TRUE(session.FileExists(a));
  EXPECT_FALSE(session.FileExists(later));
  EXPECT_EQ(TIniFile(a, &session).ReadString("s", "k", ""), "1");

  dir.Write("a.ini", "[s]\r\nk=outside\r\n");
  EXPECT_EQ(TIniFile(a, &session).ReadString("s", "k", ""), "1") << "another writer's change is not seen";
  EXPECT_EQ(TIniFile(a).ReadString("s", "k", ""), "outside");

  TIniFile(a, &session).WriteString("s", "k", "2");
  EXPECT_EQ(TIniFile(a, &session).ReadString("s", "k", ""), "2");
  TIniFile(later, &session).WriteString("s", "k", "new");
  EXPECT_TRUE(session.FileExists(later)) << "a file made meanwhile is found";
  EXPECT_EQ(TIniFile(later, &session).ReadString("s", "k", ""), "new");
  session.Finish();
  // The session's write started from the parse it met.
  EXPECT_EQ(dir.Read("a.ini"), "[s]\r\nk=2\r\n");
}

// The count of a file's changes, by which a reader holding the file loaded
// whole knows to load it again; another name of the file counts alike.
TEST(FileSession, ChangesAreCountedByTheFilesIdentity) {
  TempDir dir;
  const AnsiString a = dir.Win() + "a.ini";
  dir.Write("a.ini", "[s]\r\nk=1\r\n");
  TFileIdentity id;
  ASSERT_TRUE(GetFileIdentity(a, id));
  TFileSession session;
  EXPECT_EQ(session.ChangesOf(id.Device, id.Inode), 0u);
  TIniFile(a, &session).WriteString("s", "k", "1");
  EXPECT_EQ(session.ChangesOf(id.Device, id.Inode), 0u) << "a write that changes nothing";
  TIniFile(a, &session).WriteString("s", "k", "2");
  TIniFile(dir.Win() + "A.INI", &session).WriteString("s", "j", "3");
  EXPECT_EQ(session.ChangesOf(id.Device, id.Inode), 2u);
}

}  // namespace
