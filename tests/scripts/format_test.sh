#!/usr/bin/env bash
# scripts/format in a scratch repository: it checks and fixes the lines a change touches against
# its base (the merge base with main, HEAD's parent on main, or the one given), new files
# included, and leaves the lines the change did not touch alone.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v clang-format-diff >/dev/null && command -v clang-format >/dev/null || exit 77

repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$repo"
git init -q -b main .
git config user.email format@test
git config user.name format-test
mkdir scripts
cp "$root/scripts/format" scripts/
cp "$root/.clang-format" .

printf 'int  Old( ){return 1;}\n\nint Kept(int x) { return x; }\n' >a.cpp
git add -A && git commit -qm base

# On a branch: a committed change, an uncommitted one and an untracked new file.
git checkout -q -b work
printf 'int  Committed( ){return 2;}\n' >>a.cpp
git commit -qam committed
printf 'int  Uncommitted( ){return 3;}\n' >>a.cpp
printf 'int  Fresh( ){return 4;}\n' >b.cpp
printf 'not  C++\n' >notes.txt

out=$(scripts/format --check 2>&1) && fail "--check passed over badly formatted changes"
for name in Committed Uncommitted Fresh; do
  grep -q "^-int  $name( ){return" <<<"$out" || fail "--check does not list $name: $out"
done
grep -q '^[-+]int  *Old' <<<"$out" && fail "--check lists a line the change did not touch: $out"

scripts/format || fail "formatting failed"
grep -qx 'int Committed() { return 2; }' a.cpp || fail "committed line not formatted: $(cat a.cpp)"
grep -qx 'int Uncommitted() { return 3; }' a.cpp || fail "uncommitted line not formatted: $(cat a.cpp)"
grep -qx 'int Fresh() { return 4; }' b.cpp || fail "new file not formatted: $(cat b.cpp)"
grep -qx 'int  Old( ){return 1;}' a.cpp || fail "an untouched line was formatted: $(cat a.cpp)"
grep -qx 'not  C++' notes.txt || fail "a file that is not C++ was touched"
scripts/format --check >/dev/null || fail "--check fails after formatting"

# A base given by name: against the first commit the change is formatted; against the empty
# tree every line is changed, Old too.
scripts/format --check "$(git rev-list --max-parents=0 HEAD)" >/dev/null || fail "--check against the first commit fails"
out=$(scripts/format --check "$(git hash-object -t tree /dev/null)" 2>&1) && fail "--check passed against the empty tree"
grep -q '^-int  Old' <<<"$out" || fail "--check against the empty tree does not list Old: $out"
scripts/format --check no-such-base 2>/dev/null
[ $? -eq 2 ] || fail "an unknown base is not refused"

# On main the change is HEAD's own commit.
git add -A && git commit -qm formatted && git checkout -q main
printf 'int  OnMain( ){return 5;}\n' >c.cpp
git add c.cpp && git commit -qm on-main
out=$(scripts/format --check 2>&1) && fail "--check on main passed over HEAD's badly formatted commit"
grep -q 'OnMain' <<<"$out" || fail "--check on main does not list OnMain: $out"
grep -q '^[-+]int  *Old' <<<"$out" && fail "--check on main lists a line older than HEAD's commit: $out"
echo "format checks passed"
