// The setup's private work folder in a temporary folder that others may
// share: a new name each time, never a folder made beforehand, and the
// leftovers of killed runs removed without touching a living one's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/files.h"
#include "common/strings.h"
#include "tests/support/temp_folder.h"

#if defined(_WIN32)
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zpk {
namespace {

using WorkFolderTest = testing::TempFolderTest;

TEST_F(WorkFolderTest, NewUnpredictableNamesEachTime) {
  std::set<std::string> names;
  for (int i = 0; i < 4; ++i) {
    const std::string folder = CreateWorkFolder(Path(), "_zpktmp.");
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(DirExists(folder));
    const std::string name = ExtractFileName(RemoveBackslash(folder));
    EXPECT_EQ(name.size(), std::string("_zpktmp.").size() + 16) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), std::string::npos) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(CreateWorkFolder(Path("missing\\"), "_zpktmp."), "");
}

// A killed run's folder (its mark no longer held) goes; the folder of a run
// that still lives, a folder without a mark and anything not ours stay.
TEST_F(WorkFolderTest, StaleFoldersGoLivingOnesStay) {
  // Another run's mark, held as that run holds it.
  const std::string living = Path("_zpktmp.living\\");
  ForceFolders(living);
#if defined(_WIN32)
  File held(living + "_inuse.lck", File::Mode::Create);  // the runtime's files share no deletion
#else
  const int held = open(NativePath(living + "_inuse.lck").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
#endif
  ForceFolders(Path("_zpktmp.killed\\sub"));
  WriteWholeFile(Path("_zpktmp.killed\\_inuse.lck"), "");
  WriteWholeFile(Path("_zpktmp.killed\\sub\\Setup.zp2"), "[Userdata]");
  ForceFolders(Path("_zpktmp.unmarked"));
  ForceFolders(Path("other\\_inuse.lck.d"));
  WriteWholeFile(Path("other\\_inuse.lck"), "");

  const std::string own = CreateWorkFolder(Path(), "_zpktmp.");
  RemoveStaleWorkFolders(Path(), "_zpktmp.", own);
  EXPECT_FALSE(DirExists(Path("_zpktmp.killed")));
  EXPECT_TRUE(DirExists(living));
  EXPECT_TRUE(DirExists(own));
  EXPECT_TRUE(DirExists(Path("_zpktmp.unmarked")));
  EXPECT_TRUE(FileExists(Path("other\\_inuse.lck")));
  // The process's own folder goes with its mark when it is removed.
  EXPECT_TRUE(RemoveTree(own));
#if !defined(_WIN32)
  close(held);
#endif
}

#if defined(_WIN32)
std::string UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "?";
  char buffer[256];
  DWORD size = sizeof buffer;
  char* text = nullptr;
  std::string sid = "?";
  if (GetTokenInformation(token, TokenUser, buffer, size, &size) &&
      ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// Only this user, the administrators and the system may enter: the folder
// holds the user's name, serial number and the uninstaller.
TEST_F(WorkFolderTest, OpenOnlyToTheUserAndTheAdministrators) {
  const std::string folder = CreateWorkFolder(Path(), "_zpktmp.");
  ASSERT_FALSE(folder.empty());
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA(RemoveBackslash(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &acl, nullptr, &descriptor),
            ERROR_SUCCESS);
  ASSERT_NE(acl, nullptr);
  std::set<std::string> sids;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, reinterpret_cast<void**>(&ace)));
    char* text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(&ace->SidStart, &text));
    sids.insert(text);
    LocalFree(text);
  }
  LocalFree(descriptor);
  std::string all;
  for (const std::string& sid : sids) all += sid + " ";
  SCOPED_TRACE(all);
  // The system, the administrators (Wine keeps no entry for them) and the
  // user: nobody else, neither everyone nor the users.
  EXPECT_TRUE(sids.count("S-1-5-18"));
  for (const std::string& sid : sids)
    EXPECT_TRUE(sid == "S-1-5-18" || sid == "S-1-5-32-544" || sid == UserSid()) << sid;
  EXPECT_TRUE(sids.count(UserSid()));
}
#endif

#if !defined(_WIN32)
// Under Wine the whole-program test plants the link (tests/e2e).
TEST_F(WorkFolderTest, ALinkNamedLikeOursIsNeverFollowed) {
  ForceFolders(Path("victim"));
  WriteWholeFile(Path("victim\\_inuse.lck"), "");
  WriteWholeFile(Path("victim\\precious.txt"), "keep");
  ASSERT_EQ(symlink(NativePath(Path("victim")).c_str(), NativePath(Path("_zpktmp.link")).c_str()), 0);
  RemoveStaleWorkFolders(Path(), "_zpktmp.", "");
  EXPECT_EQ(ReadWholeFile(Path("victim\\precious.txt")), "keep");
}
#endif

}  // namespace
}  // namespace zpk
