// The index of one directory's names and the run's cache of such indexes,
// on names given in memory and a volume made up for the test: the order in
// which a name's entries are tried, entries the run adds, a directory of
// thousands of names that differ only in case, and the cache's eviction
// and failures.
#include "host/volumes/directory_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace dosrt {

namespace {

VolumeEntry Named(std::string name) {
  VolumeEntry entry;
  entry.name = std::move(name);
  return entry;
}

DirectoryIndex Index(const std::vector<std::string>& names) {
  EntryList entries;
  for (const std::string& name : names) entries.Add(name, Named(name).kind);
  return DirectoryIndex(std::move(entries));
}

// Every entry Find visits for `name`, in order, when none is taken.
std::vector<std::string> Visits(const DirectoryIndex& index,
                                const std::string& name) {
  std::vector<std::string> visited;
  int64_t at = index.Find(name, [&](uint32_t candidate) {
    visited.push_back(index.entry(candidate).name);
    return false;
  });
  EXPECT_EQ(at, -1) << name;
  return visited;
}

// The position Find gives when it takes the first entry named `wanted`.
int64_t FindTaking(const DirectoryIndex& index, const std::string& name,
                   const std::string& wanted) {
  return index.Find(name, [&](uint32_t candidate) {
    return index.entry(candidate).name == wanted;
  });
}

using Names = std::vector<std::string>;

// A compact list gives back each entry as it was added, the sizes and
// locators of those that had them whether the first of them came first,
// later or never.
TEST(EntryListTest, GivesBackEveryEntryAsAdded) {
  using Kind = VolumeEntry::Kind;
  const std::vector<VolumeEntry> cases[] = {
      {VolumeEntry("A", Kind::kDirectory, 2048, 20),
       VolumeEntry("PACMAN.ZIP", Kind::kFile, 3, 30)},
      {VolumeEntry("one"), VolumeEntry("two", Kind::kFile, 0),
       VolumeEntry("", Kind::kOther), VolumeEntry("four", Kind::kFile, {}, 7)},
      {VolumeEntry("plain", Kind::kFile), VolumeEntry("x")},
  };
  for (const std::vector<VolumeEntry>& entries : cases) {
    EntryList list;
    for (const VolumeEntry& entry : entries) list.Add(entry);
    ASSERT_EQ(list.size(), entries.size());
    for (uint32_t at = 0; at < list.size(); ++at) {
      const VolumeEntry got = list.entry(at);
      EXPECT_EQ(got.name, entries[at].name);
      EXPECT_EQ(got.kind, entries[at].kind) << got.name;
      EXPECT_EQ(got.size, entries[at].size) << got.name;
      EXPECT_EQ(got.locator, entries[at].locator) << got.name;
    }
    list.Clear();
    EXPECT_EQ(list.size(), 0u);
  }
}

TEST(DirectoryIndexTest, FindTriesTheExactNameThenTheCaseThenThe83Key) {
  const DirectoryIndex index = Index(
      {"foo.zip", "BAR.ZIP", "Foo.Zip", "FOO.ZIP", "fOO.zIP", "FOO.ZIPX"});
  // The exact spelling, then the others of its case group by NameBefore;
  // a name in its 8.3 form finds by its key only those again, so its key
  // group is not visited.
  EXPECT_EQ(Visits(index, "Foo.Zip"),
            (Names{"Foo.Zip", "FOO.ZIP", "fOO.zIP", "foo.zip"}));
  // No entry spelt so: the case group first all the same.
  EXPECT_EQ(Visits(index, "FOO.zip"),
            (Names{"FOO.ZIP", "Foo.Zip", "fOO.zIP", "foo.zip"}));
  // A name whose extension is longer than 3 has no 8.3 key of its own as an
  // entry, but a name looked up is cut to its key: its case group, then the
  // key's group by NameBefore.
  EXPECT_EQ(Visits(index, "foo.zipx"),
            (Names{"FOO.ZIPX", "FOO.ZIP", "Foo.Zip", "fOO.zIP", "foo.zip"}));
  // A name with blanks after it finds by its key alone.
  EXPECT_EQ(Visits(index, "FOO.ZIP   "),
            (Names{"FOO.ZIP", "Foo.Zip", "fOO.zIP", "foo.zip"}));
  EXPECT_EQ(Visits(index, "NONE.ZIP"), Names{});
  // The position is the entry's in the directory's own order.
  EXPECT_EQ(FindTaking(index, "FOO.ZIP", "foo.zip"), 0);
  EXPECT_EQ(FindTaking(index, "bar.zip", "BAR.ZIP"), 1);
  EXPECT_EQ(FindTaking(index, "foo.zipsome", "fOO.zIP"), 4);
  EXPECT_EQ(FindTaking(index, "FOO.ZIP", "none"), -1);
}

TEST(DirectoryIndexTest, LongNamesAreFoundByCaseAndShortOnesBy83Rules) {
  const DirectoryIndex index =
      Index({"LongFile.Txt", "longfilename.txt", "LONGFILE.TXT", "README",
             "\x84rger.zip"});
  EXPECT_EQ(Visits(index, "LONGFILENAME.TXT"),
            (Names{"longfilename.txt", "LONGFILE.TXT", "LongFile.Txt"}));
  EXPECT_EQ(Visits(index, "readme."), Names{"README"});
  EXPECT_EQ(Visits(index, "README.   "), Names{"README"});
  EXPECT_EQ(Visits(index, "\x8eRGER.ZIP"), Names{"\x84rger.zip"});
  EXPECT_EQ(Visits(index, "\x8eRGER.ZIPPED"), Names{"\x84rger.zip"});
  EXPECT_EQ(Visits(index, "LONGFILE.TXTX"),
            (Names{"LONGFILE.TXT", "LongFile.Txt"}));
}

TEST(DirectoryIndexTest, AddKeepsTheOrderAndRefusesADuplicate) {
  DirectoryIndex index = Index({"FOO.ZIP", "foo.zip", "A.TXT"});
  // The key table made before the adds keeps up with them.
  EXPECT_EQ(Visits(index, "foo.zipx"), (Names{"FOO.ZIP", "foo.zip"}));
  index.Add(Named("Foo.zip"));
  index.Add(Named("FOO.ZIP"));  // there already
  index.Add(Named("a.txt"));    // a group of one becomes two
  index.Add(Named("NEW.TXT"));
  index.Add(Named("NEW.TXT"));
  index.Add(Named("LongFileName.Text"));
  EXPECT_EQ(index.size(), 7u);
  EXPECT_EQ(Visits(index, "fOO.ZIP"), (Names{"FOO.ZIP", "Foo.zip", "foo.zip"}));
  EXPECT_EQ(Visits(index, "foo.zipx"),
            (Names{"FOO.ZIP", "Foo.zip", "foo.zip"}));
  EXPECT_EQ(Visits(index, "A.Txt"), (Names{"A.TXT", "a.txt"}));
  EXPECT_EQ(Visits(index, "a.txtt"), (Names{"A.TXT", "a.txt"}));
  EXPECT_EQ(Visits(index, "new.txt"), Names{"NEW.TXT"});
  EXPECT_EQ(Visits(index, "LONGFILENAME.TEXT"), Names{"LongFileName.Text"});
  EXPECT_EQ(FindTaking(index, "FOO.ZIP", "Foo.zip"), 3);
  // A name differing only in case from an added one is a name of its own.
  index.Add(Named("new.txt"));
  EXPECT_EQ(Visits(index, "New.Txt"), (Names{"NEW.TXT", "new.txt"}));
  EXPECT_EQ(Visits(index, "New.Txtx"), (Names{"NEW.TXT", "new.txt"}));
}

// 4096 names, every way of writing one 12-letter name in small and capital
// letters, in a scrambled order: each spelling finds itself first.
TEST(DirectoryIndexTest, EveryCaseVariantOfOneNameFindsItself) {
  const std::string base = "abcdefghijkl";
  std::vector<std::string> names;
  for (uint32_t bits = 0; bits < (1u << base.size()); ++bits) {
    std::string name = base;
    for (size_t i = 0; i < name.size(); ++i) {
      if (bits & (1u << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
    names.push_back(name);
  }
  std::shuffle(names.begin(), names.end(), std::mt19937(12));
  const DirectoryIndex index = Index(names);
  for (size_t at = 0; at < names.size(); ++at) {
    std::string first;
    int64_t found = index.Find(names[at], [&](uint32_t candidate) {
      first = index.entry(candidate).name;
      return true;
    });
    ASSERT_EQ(found, static_cast<int64_t>(at)) << names[at];
    ASSERT_EQ(first, names[at]);
  }
  // The others of the group follow in their bytes' order.
  std::vector<std::string> visited = Visits(index, "ABCDEFGHIJKL");
  ASSERT_EQ(visited.size(), names.size());
  EXPECT_EQ(visited.front(), "ABCDEFGHIJKL");
  EXPECT_TRUE(std::is_sorted(visited.begin() + 1, visited.end()));
  EXPECT_EQ(visited.back(), "abcdefghijkl");
}

// A volume of directories given in memory, which counts how often each is
// listed and can be told to fail a listing.
class CountingVolume : public Volume {
 public:
  std::map<uint64_t, std::vector<VolumeEntry>> dirs;  // by inode
  std::map<uint64_t, int> lists;
  std::map<uint64_t, int> failing;  // the error of each failing listing

  IoStatus Root(Directory* root) override {
    root->key = {1, 1, 0};
    return {};
  }
  IoStatus Child(const Directory&, const VolumeEntry&, Directory*) override {
    return {kPathNotFound};
  }
  IoStatus List(const Directory& dir,
                std::vector<VolumeEntry>* entries) override {
    ++lists[dir.key.inode];
    auto fail = failing.find(dir.key.inode);
    if (fail != failing.end()) return {fail->second};
    *entries = dirs[dir.key.inode];
    return {};
  }
  IoStatus Stat(const Directory&, VolumeEntry*) override {
    return {kFileNotFound};
  }
  IoStatus Open(const Directory&, const VolumeEntry&, bool,
                VolumeFile*) override {
    return {kFileNotFound};
  }
  IoStatus ReadAt(const VolumeFile&, int64_t, void*, size_t,
                  size_t* got) override {
    *got = 0;
    return {};
  }
  IoStatus Size(const VolumeFile&, int64_t* size) override {
    *size = 0;
    return {};
  }
  IoStatus Close(VolumeFile* file) override {
    file->handle = -1;
    return {};
  }
};

Directory Dir(uint64_t inode, const std::string& path = "") {
  Directory dir;
  dir.key = {7, inode, 0};
  dir.path = path;
  return dir;
}

class DirectoryCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    for (uint64_t inode : {1, 2, 3, 4}) {
      volume_.dirs[inode] = {Named("FILE" + std::to_string(inode))};
    }
  }
  // Gets the directory's index; the name of its first entry, or the error.
  std::string Get(uint64_t inode) {
    const DirectoryIndex* index = nullptr;
    IoStatus status = cache_.Get(volume_, Dir(inode), &index);
    if (!status.ok()) return "error " + std::to_string(status.code());
    return index->size() == 0 ? "" : index->entry(0).name;
  }
  bool Held(uint64_t inode) { return cache_.Peek(Dir(inode)) != nullptr; }

  CountingVolume volume_;
  DirectoryCache cache_{2};
};

TEST_F(DirectoryCacheTest, TheLeastRecentlyUsedGoesFirst) {
  EXPECT_EQ(Get(1), "FILE1");
  EXPECT_EQ(Get(1), "FILE1");
  EXPECT_EQ(volume_.lists[1], 1);  // read once
  EXPECT_EQ(Get(2), "FILE2");
  EXPECT_EQ(Get(1), "FILE1");  // 1 is now the more recent
  EXPECT_EQ(Get(3), "FILE3");  // 2 goes
  EXPECT_TRUE(Held(1));
  EXPECT_TRUE(Held(3));
  EXPECT_FALSE(Held(2));
  EXPECT_EQ(volume_.lists[1], 1);
  EXPECT_EQ(Get(2), "FILE2");  // read again; 1 goes (3 was used since)
  EXPECT_EQ(volume_.lists[2], 2);
  EXPECT_FALSE(Held(1));
  // Peek counts as a use: 3 stays, 2 goes.
  EXPECT_TRUE(Held(3));
  EXPECT_EQ(Get(4), "FILE4");
  EXPECT_TRUE(Held(3));
  EXPECT_FALSE(Held(2));
  EXPECT_EQ(volume_.lists[3], 1);
}

TEST_F(DirectoryCacheTest, OneIndexForEveryPathOfOneDirectory) {
  const DirectoryIndex* a = nullptr;
  const DirectoryIndex* b = nullptr;
  ASSERT_TRUE(cache_.Get(volume_, Dir(1, "/srv/bbs/c/BBS"), &a).ok());
  ASSERT_TRUE(cache_.Get(volume_, Dir(1, "/srv/bbs/e"), &b).ok());
  EXPECT_EQ(a, b);
  EXPECT_EQ(volume_.lists[1], 1);
}

TEST_F(DirectoryCacheTest, AFailedListingKeepsNothingAndGivesItsError) {
  EXPECT_EQ(Get(1), "FILE1");
  EXPECT_EQ(Get(2), "FILE2");
  volume_.failing[3] = kTooManyOpenFiles;
  const DirectoryIndex* index = nullptr;
  EXPECT_EQ(cache_.Get(volume_, Dir(3), &index).code(), kTooManyOpenFiles);
  EXPECT_EQ(index, nullptr);
  EXPECT_FALSE(Held(3));
  // Nothing was put out for it.
  EXPECT_TRUE(Held(1));
  EXPECT_TRUE(Held(2));
  volume_.failing[3] = kDataError;
  EXPECT_EQ(Get(3), "error 154");  // asked again, never an empty directory
  EXPECT_EQ(volume_.lists[3], 2);
  volume_.failing.clear();
  EXPECT_EQ(Get(3), "FILE3");
  EXPECT_EQ(volume_.lists[3], 3);
}

TEST_F(DirectoryCacheTest, ACreatedFileJoinsTheIndexHeld) {
  EXPECT_EQ(Get(1), "FILE1");
  cache_.Created(Dir(1, "another spelling"), Named("NEW.DIR"));
  const DirectoryIndex* index = cache_.Peek(Dir(1));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(FindTaking(*index, "new.dir", "NEW.DIR"), 1);
  // A directory not held is read from the volume when it is next used.
  cache_.Created(Dir(2), Named("NEW.DIR"));
  EXPECT_FALSE(Held(2));
  cache_.Clear();
  EXPECT_FALSE(Held(1));
  EXPECT_EQ(Get(1), "FILE1");
  EXPECT_EQ(volume_.lists[1], 2);
}

}  // namespace

}  // namespace dosrt
