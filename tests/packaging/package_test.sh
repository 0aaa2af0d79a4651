#!/usr/bin/env bash
# The man page, the install tree and the packages.
#
#   package_test.sh man BUILD SCRATCH      the man page, installed under a
#                                          prefix: groff finds nothing to warn
#                                          about, every path it names is there
#   package_test.sh install BUILD SCRATCH  cmake --install gives the tree
#   package_test.sh deb BUILD SCRATCH      cpack's .deb and .tar.gz hold the
#                                          tree; baudlift /? runs from the .deb
#   package_test.sh lint BUILD SCRATCH     lintian finds no error and no
#                                          warning in the .deb
#   package_test.sh refuse SOURCE SCRATCH  a build without BAUDLIFT.EXE is
#                                          not packaged, with a line that
#                                          says why
#   package_test.sh unpack SOURCE BUILD SCRATCH
#                                          the tarball unpacked by the
#                                          README's command into a root that
#                                          holds /usr/local as Debian makes it
#                                          (2775 root:staff): every folder
#                                          there keeps its mode, owner and,
#                                          unless the unpack adds to it, its
#                                          time stamp
#   package_test.sh path SOURCE SCRATCH CXX
#                                          a copy of the tree at a path with
#                                          a space and Japanese characters,
#                                          configured, built and packaged
#                                          with no SOURCE_DATE_EPOCH set:
#                                          the .deb and .tar.gz hold the tree
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The tree under the prefix, as both the install and the packages give it.
expected_tree() {
  printf '%s\n' bin/baudlift share/baudlift/BAUDLIFT.D88 share/baudlift/BAUDLIFT.EXE \
    share/baudlift/BAUDLIFT.FDI share/baudlift/BAUDLIFT.HDM share/baudlift/BAUDLIFT.IMG \
    share/baudlift/BAUDLIFT.LZH share/doc/baudlift/BAUDLIFT.JPN share/doc/baudlift/BAUDLIFT.TXT \
    share/doc/baudlift/README.md share/doc/baudlift/changelog.gz share/doc/baudlift/copyright \
    share/man/man1/baudlift.1.gz share/baudlift/baudlift.html share/baudlift/web/baudlift.wasm \
    share/baudlift/web/engine.js share/baudlift/web/index.html share/baudlift/web/page.js \
    share/baudlift/web/screen.js share/baudlift/web/style.css share/baudlift/web/texts.js \
    share/baudlift/web/worker.js share/baudlift/web/zip.js | sort
}

# `baudlift /?` with one byte for the key wait: exact output and exit code
# of the given program, compared with the build's. Run in the scratch
# folder: a run takes its folder from other runs, and the suites run side
# by side.
expect_help_like_build() {
  local program=$1 build=$2 scratch=$3 status=0
  (cd "$scratch" && printf 'x' | "$program" '/?') >"$scratch/help.txt" || status=$?
  [ "$status" -eq 0 ] || fail "$program /? ended with $status"
  (cd "$scratch" && printf 'x' | "$build/baudlift" '/?') >"$scratch/help-build.txt"
  cmp -s "$scratch/help.txt" "$scratch/help-build.txt" || fail "$program /? differs from the build's"
  grep -qF '> BAUDLIFT.EXE /{P|N|B|R|O|?} [/C] [/F]' "$scratch/help.txt" || fail "no help from $program"
  echo "baudlift /? from $program:"
  cat "$scratch/help.txt"
}

mode=$1
case $mode in
man)
  build=$2 scratch=$3
  rm -rf "$scratch" && mkdir -p "$scratch"
  prefix=/opt/baudlift-test
  DESTDIR=$scratch/root cmake --install "$build" --prefix "$prefix" >/dev/null
  gzip -dc "$scratch/root$prefix/share/man/man1/baudlift.1.gz" >"$scratch/baudlift.1"
  warnings=$(groff -man -ww -z "$scratch/baudlift.1" 2>&1) || fail "groff failed: $warnings"
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  grep -q /usr/share "$scratch/baudlift.1" && fail "the man page names /usr/share under the prefix $prefix"
  paths=$(grep -o "$prefix/[^ ]*" "$scratch/baudlift.1" | sort -u)
  [ -n "$paths" ] || fail "the man page names no installed file"
  for path in $paths; do
    [ -e "$scratch/root$path" ] || fail "the man page names $path, which is not installed"
    echo "installed, as the man page says: $path"
  done
  ;;
install)
  build=$2 scratch=$3
  rm -rf "$scratch" && mkdir -p "$scratch"
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
  (cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | sort) >"$scratch/tree.txt"
  echo "installed:" && cat "$scratch/tree.txt"
  expected_tree | diff - "$scratch/tree.txt" || fail "install tree differs"
  cmp "$build/BAUDLIFT.EXE" "$scratch/prefix/share/baudlift/BAUDLIFT.EXE"
  cmp "$build/BAUDLIFT.HDM" "$scratch/prefix/share/baudlift/BAUDLIFT.HDM"
  expect_help_like_build "$scratch/prefix/bin/baudlift" "$build" "$scratch"
  page_version=$(gzip -dc "$scratch/prefix/share/man/man1/baudlift.1.gz" |
    sed -n 's/^\.TH .*"baudlift \([0-9.]*\)".*/\1/p')
  grep -qF "BAUDLIFT.EXE Ver $page_version " "$scratch/help.txt" ||
    fail "the man page names version '$page_version', the program another"
  ;;
deb)
  build=$2 scratch=$3
  rm -rf "$scratch" && mkdir -p "$scratch"
  cpack -G "DEB;TGZ" --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  debs=("$scratch"/*.deb) tarballs=("$scratch"/*.tar.gz)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in $scratch"
  [ ${#tarballs[@]} -eq 1 ] && [ -f "${tarballs[0]}" ] || fail "no single .tar.gz in $scratch"
  deb=${debs[0]}
  echo "$(basename "$deb"):" && dpkg-deb -c "$deb"
  [ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section is not utils"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "no libc6 dependency from shlibdeps"
  (dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort) >"$scratch/deb-tree.txt"
  expected_tree | diff - "$scratch/deb-tree.txt" || fail ".deb tree differs"
  (tar -tzf "${tarballs[0]}" | grep -v '/$' | sed 's|^[^/]*/usr/local/||' | sort) >"$scratch/tgz-tree.txt"
  expected_tree | diff - "$scratch/tgz-tree.txt" || fail ".tar.gz tree differs"
  dpkg-deb -x "$deb" "$scratch/root"
  expect_help_like_build "$scratch/root/usr/bin/baudlift" "$build" "$scratch"
  ;;
lint)
  build=$2 scratch=$3
  rm -rf "$scratch" && mkdir -p "$scratch"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  debs=("$scratch"/*.deb)
  # The default profile; each tag line starts with its level: E, W, I, P.
  lintian --no-cfg "${debs[0]}" >"$scratch/lintian.txt" 2>&1 || true
  echo "lintian $(lintian --version | awk '{print $2}') on $(basename "${debs[0]}"):"
  cat "$scratch/lintian.txt"
  errors=$(grep -c '^E: ' "$scratch/lintian.txt" || true)
  warnings=$(grep -c '^W: ' "$scratch/lintian.txt" || true)
  echo "$errors errors, $warnings warnings"
  [ "$errors" -eq 0 ] && [ "$warnings" -eq 0 ] || fail "lintian: $errors errors, $warnings warnings"
  ;;
refuse)
  source=$2 scratch=$3
  rm -rf "$scratch" && mkdir -p "$scratch"
  cmake -S "$source" -B "$scratch/build" -G Ninja -DBAUDLIFT_DOS=OFF -DBAUDLIFT_TESTS=OFF >/dev/null
  status=0
  (cd "$scratch/build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "cpack packaged a build without BAUDLIFT.EXE"
  tr '\n' ' ' <"$scratch/cpack.log" | tr -s ' ' | grep -q "not packaged without BAUDLIFT.EXE .* This build lacks BAUDLIFT.EXE (needs clang++ and GNU ld)" ||
    fail "cpack ended with $status without saying why: $(cat "$scratch/cpack.log")"
  ls "$scratch/build"/*.deb >/dev/null 2>&1 && fail "a .deb was left"
  echo "cpack ended with $status:" && cat "$scratch/cpack.log"
  ;;
unpack)
  source=$2 build=$3 scratch=$4
  rm -rf "$scratch" && mkdir -p "$scratch"
  command=$(grep -m1 -o '^tar -xzf baudlift-[0-9.]*-Linux\.tar\.gz -C / .*$' "$source/README.md") ||
    fail "no line in README.md that unpacks the tarball into /"
  cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  read -ra words <<<"$command"
  [ -f "$scratch/${words[2]}" ] || fail "README.md unpacks ${words[2]}, cpack made $(cd "$scratch" && ls *.tar.gz)"
  root=$scratch/root
  folders=(usr/local usr/local/bin usr/local/share usr/local/share/man)
  mkdir -p "$root/usr/local/bin" "$root/usr/local/share/man"
  for folder in "${folders[@]}"; do
    chgrp staff "$root/$folder" 2>/dev/null || true
    chmod 2775 "$root/$folder"
  done
  folders+=(usr)
  (cd "$root" && touch -d 2020-01-01 "${folders[@]}")
  state() { (cd "$root" && stat -c '%n %A %U:%G %Y' "${folders[@]}"); }
  before=$(state)
  for i in "${!words[@]}"; do
    [ "${words[$i]}" = / ] && [ "${words[$((i - 1))]}" = -C ] && words[i]=$root
  done
  (cd "$scratch" && "${words[@]}") || fail "${words[*]} failed"
  [ -x "$root/usr/local/bin/baudlift" ] || fail "${words[*]} did not install bin/baudlift"
  echo "before:" && sed 's/^/  /' <<<"$before"
  echo "after ${words[*]}:" && state | sed 's/^/  /'
  # A folder the unpack adds to gets the time of that, as with any install;
  # never the tarball's.
  while read -r name was owner stamp; do
    read -r _ now owner_now stamp_now <<<"$(cd "$root" && stat -c '%n %A %U:%G %Y' "$name")"
    [ "$now $owner_now" = "$was $owner" ] || fail "$name was $was $owner, is $now $owner_now"
    case $name in
    usr | usr/local) [ "$stamp_now" = "$stamp" ] || fail "$name got the stamp $stamp_now" ;;
    *) [ "$stamp_now" -ge "$(stat -c %Y "$scratch/cpack.log")" ] || fail "$name got the tarball's stamp" ;;
    esac
  done <<<"$before"
  ;;
path)
  source=$2 scratch=$3 cxx=$4
  rm -rf "$scratch" && mkdir -p "$scratch"
  tree="$scratch/新しい folder/baudlift 1"
  mkdir -p "$tree"
  (cd "$source" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --no-recursion) | tar -C "$tree" -xf -
  (cd "$tree" && git init -q && git add -A && git -c user.name=package-test -c user.email=test@localhost \
    commit -qm snapshot)
  unset SOURCE_DATE_EPOCH
  cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DBAUDLIFT_TESTS=OFF \
    >"$scratch/configure.log" 2>&1 || fail "configure at $tree: $(cat "$scratch/configure.log")"
  cmake --build "$tree/build" >"$scratch/build.log" 2>&1 || fail "build at $tree: $(tail -20 "$scratch/build.log")"
  cpack -G "DEB;TGZ" --config "$tree/build/CPackConfig.cmake" -B "$tree/packages" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack at $tree: $(cat "$scratch/cpack.log")"
  (dpkg-deb -c "$tree/packages"/*.deb | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort) >"$scratch/deb-tree.txt"
  expected_tree | diff - "$scratch/deb-tree.txt" || fail ".deb tree differs"
  (tar -tzf "$tree/packages"/*.tar.gz | grep -v '/$' | sed 's|^[^/]*/usr/local/||' | sort) >"$scratch/tgz-tree.txt"
  expected_tree | diff - "$scratch/tgz-tree.txt" || fail ".tar.gz tree differs"
  echo "built and packaged at $tree: $(cd "$tree/packages" && ls *.deb *.tar.gz | tr '\n' ' ')"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
