# Sourced by the build and test commands: collects the Debian packages of
# the commands that are missing, then installs them in one apt-get run.
need=()

# need COMMAND PACKAGE: PACKAGE when COMMAND is not on the PATH.
need() {
  command -v "$1" >/dev/null || need+=("$2")
}

# need_build_tools: what building the programs, the guides, the floppy
# images, BAUDLIFT.LZH and the browser page takes.
need_build_tools() {
  need cmake cmake
  need ninja ninja-build
  need clang++ clang
  need ld binutils
  need mcopy mtools
  need lha jlha-utils
  need wasm-ld lld
  need wasm-opt binaryen
}

# apt-get waits up to ten minutes for another package manager's lock
# instead of failing at once.
install_needed() {
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${need[@]}" >/dev/null
  fi
}
