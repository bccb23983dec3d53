// The maintainer's remedy list at the program's end: written where
// "MakeLek" asks for it, and a failure said in a message box.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "model/repertory.h"
#include "platform/dialogs.h"
#include "text/textfile.h"
#include "ui/RemedyListExport.h"

namespace fs = std::filesystem;
namespace seam = dialogs::testing;

// The marker and the list are looked up by relative name, so the test moves the working directory
// into a temporary one and goes back to the old one at the end.
TEST(RemedyListAtExit, WrittenOrTheFailureSaid) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const fs::path old = fs::current_path();
  fs::current_path(temp.path().toStdString());
  Repertory root;
  root.remedyNames->add("Sulph.");
  root.remedyNames->add("acon.");
  seam::reset();

  exportRemedyListAtExit(&root);  // no marker
  exportRemedyListAtExit(nullptr);
  EXPECT_FALSE(fs::exists("LekList.txt"));
  textfile::writeAtomically("MakeLek", "");
  exportRemedyListAtExit(&root);
  // The order ignores case: "Sulph." was added first and a byte comparison would also put it
  // first, since "S" (0x53) sorts before "a" (0x61).
  EXPECT_EQ(textfile::readAll("LekList.txt"), "acon.\r\nSulph.\r\n");
  EXPECT_TRUE(seam::messages().empty());

  fs::remove("LekList.txt");
  // A directory under the list's name makes the write fail, and it must still be there afterwards.
  fs::create_directory("LekList.txt");
  exportRemedyListAtExit(&root);
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().icon, dialogs::MsgIcon::Error);
  EXPECT_TRUE(seam::lastMessage().text.contains(QStringLiteral("LekList.txt"))) << seam::lastMessage().text.toStdString();
  EXPECT_TRUE(fs::is_directory("LekList.txt"));
  fs::current_path(old);
}
