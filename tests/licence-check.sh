#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project says its licence in its first lines.
set -euo pipefail
top=${1:?usage: licence-check.sh SOURCE_DIR}
missing=0
while IFS= read -r -d '' file; do
    if ! head -n 2 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
        echo "no SPDX licence line: ${file#"$top"/}"
        missing=1
    fi
done < <(find "$top/src" "$top/tests" "$top/bench" "$top/scripts" "$top/.ci" "$top/packaging" \
             \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name CMakeLists.txt \
                -o -name '*.cmake' -o -name '*.h2m.in' -o -name run -o -name fake-sox \) \
             -type f -print0)
for file in "$top/CMakeLists.txt" "$top/Makefile"; do
    head -n 2 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' ||
        { echo "no SPDX licence line: ${file#"$top"/}"; missing=1; }
done
exit "$missing"
