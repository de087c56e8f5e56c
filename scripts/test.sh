#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

# The runner's SARIF test installs its schema validator from the npm registry (nodejs from
# another source may already bring npm, which Debian's npm package would conflict with);
# its HTML report is rendered in headless Chromium; the windows use Qt's Japanese translations.
# The pre-commit hook is tried with Debian's pre-commit, in git repositories of the tests;
# Neovim's built-in client and Emacs's eglot drive the language server; xmllint checks the
# checkstyle and JUnit reports against their schemas, and the npm registry gives the JSON
# formats' validators; the CI examples' test reads their YAML with python3-yaml.
extra=(nodejs libxml2-utils chromium qt6-translations-l10n pre-commit git neovim emacs-nox elpa-eglot python3-yaml)
command -v npm >/dev/null 2>&1 || extra+=(npm)
echo "test.sh: installs what is missing of the build's packages and ${extra[*]}," >&2
echo "  builds every target and runs every test. The first run took about 21 minutes on a 2-core" >&2
echo "  machine (most of it the build); later runs rebuild only what changed." >&2
bash scripts/install-deps.sh "${extra[@]}"
build="${1:-build}"
# VELTRO_WERROR=ON (CI) makes every compiler warning an error; users' builds only warn.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_WERROR="${VELTRO_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
