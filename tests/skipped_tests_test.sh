#!/usr/bin/env bash
# The list of skipped tests that make test prints and counts: from a ctest
# run's output and log, every test that ctest marked "***Skipped", with
# where it was skipped and why, and no test that ran.
# Usage: skipped_tests_test.sh SOURCE_DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=/src/project
mkdir -p "$scratch/Testing/Temporary"

# ctest's output: two skipped GoogleTest cases (one of a parameterised
# suite), one passed case whose name holds "Skipped", a skipped script, and
# a skip without a reason.
cat >"$scratch/ctest.txt" <<'END'
Test project /src/project/build/test
        Start  1: ViewTest.NeedsXorriso
  1/5 Test  #1: ViewTest.NeedsXorriso ..........................***Skipped   0.00 sec
        Start  2: Kinds/ImageTest.Reads/Iso  # GetParam() = Iso
  2/5 Test  #2: Kinds/ImageTest.Reads/Iso  # GetParam() = Iso ..***Skipped   0.00 sec
        Start  3: LineTest.SkippedLines
  3/5 Test  #3: LineTest.SkippedLines ..........................   Passed    0.01 sec
        Start  4: manual_pages
  4/5 Test  #4: manual_pages ...................................***Skipped   0.02 sec
        Start  5: BareTest.SkipsSilently
  5/5 Test  #5: BareTest.SkipsSilently .........................***Skipped   0.00 sec

100% tests passed, 0 tests failed out of 5

The following tests did not run:
	  1 - ViewTest.NeedsXorriso (Skipped)
	  2 - Kinds/ImageTest.Reads/Iso  # GetParam() = Iso (Skipped)
	  4 - manual_pages (Skipped)
	  5 - BareTest.SkipsSilently (Skipped)
END

# ctest's log of the same run, in the order the tests ended.
cat >"$scratch/Testing/Temporary/LastTest.log" <<'END'
Start testing: Jan 01 00:00 UTC
----------------------------------------------------------
3/5 Testing: LineTest.SkippedLines
3/5 Test: LineTest.SkippedLines
Command: "/src/project/build/test/tests/line_test" "--gtest_filter=LineTest.SkippedLines"
Output:
----------------------------------------------------------
[ RUN      ] LineTest.SkippedLines
[       OK ] LineTest.SkippedLines (0 ms)
<end of output>
Test Passed.
----------------------------------------------------------
2/5 Testing: Kinds/ImageTest.Reads/Iso  # GetParam() = Iso
2/5 Test: Kinds/ImageTest.Reads/Iso  # GetParam() = Iso
Command: "/src/project/build/test/tests/image_test" "--gtest_filter=Kinds/ImageTest.Reads/Iso"
Output:
----------------------------------------------------------
[ RUN      ] Kinds/ImageTest.Reads/Iso
/src/project/tests/image_test.cc:68: Skipped
xorriso is not installed
[  SKIPPED ] Kinds/ImageTest.Reads/Iso (0 ms)
<end of output>
Test Pass Reason:
Skip regular expression found in output. Regex=[\[  SKIPPED \]]
----------------------------------------------------------
1/5 Testing: ViewTest.NeedsXorriso
1/5 Test: ViewTest.NeedsXorriso
Command: "/src/project/build/test/tests/view_test" "--gtest_filter=ViewTest.NeedsXorriso"
Output:
----------------------------------------------------------
[ RUN      ] ViewTest.NeedsXorriso
/src/project/tests/view_test.cc:526: Skipped
dosbox cannot start here (status 1):
no display
[  SKIPPED ] ViewTest.NeedsXorriso (0 ms)
<end of output>
----------------------------------------------------------
4/5 Testing: manual_pages
4/5 Test: manual_pages
Command: "/usr/bin/bash" "/src/project/tests/install_test.sh" "/usr/bin/cmake"
Output:
----------------------------------------------------------
skipped: man is not installed
<end of output>
Test Passed.
----------------------------------------------------------
5/5 Testing: BareTest.SkipsSilently
5/5 Test: BareTest.SkipsSilently
Command: "/src/project/build/test/tests/bare_test" "--gtest_filter=BareTest.SkipsSilently"
Output:
----------------------------------------------------------
[ RUN      ] BareTest.SkipsSilently
/src/project/tests/bare_test.cc:9: Skipped

[  SKIPPED ] BareTest.SkipsSilently (0 ms)
<end of output>
----------------------------------------------------------
END

tab=$'\t'
want="BareTest.SkipsSilently${tab}tests/bare_test.cc:9${tab}no reason given
Kinds/ImageTest.Reads/Iso  # GetParam() = Iso${tab}tests/image_test.cc:68${tab}xorriso is not installed
ViewTest.NeedsXorriso${tab}tests/view_test.cc:526${tab}dosbox cannot start here (status 1):
manual_pages${tab}tests/install_test.sh${tab}man is not installed"
got=$(bash "$source/scripts/skipped-tests.sh" "$scratch" "$root")
if [[ $got != "$want" ]]; then
  echo "FAIL: the skipped tests listed are"
  printf '%s\n' "$got"
  echo "and should be"
  printf '%s\n' "$want"
  exit 1
fi

# A build directory where ctest has not run lists nothing.
rm "$scratch/ctest.txt"
got=$(bash "$source/scripts/skipped-tests.sh" "$scratch" "$root")
[[ -z $got ]] || { echo "FAIL: a run that did not happen lists: $got"; exit 1; }
echo "skipped tests: each listed with where and why, the tests that ran left out"
