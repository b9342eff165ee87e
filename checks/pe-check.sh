#!/bin/bash
# Static checks of a Windows output: machine type, imported DLLs, and
# optionally the exact set of exported names, as the export list of the
# library's header (CIFRADOR_EXPORTS) names them.
#   pe-check.sh OBJDUMP FILE pe32|pe32+ [CC HEADER]
set -eu
objdump=$1 file=$2 kind=$3 cc=${4:-} header=${5:-}
dump=$("$objdump" -p "$file")

case $kind in
  pe32)  want='file format pei-i386' magic='Magic[[:space:]]+010b' ;;
  pe32+) want='file format pei-x86-64' magic='Magic[[:space:]]+020b' ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac
"$objdump" -f "$file" | grep -q "$want" || { echo "FAIL: $file is not $want"; exit 1; }
grep -Eq "$magic" <<<"$dump" || { echo "FAIL: $file has no $kind optional header"; exit 1; }

# DLLs that every supported Windows ships.
system='^(kernel32|ntdll|advapi32|user32|gdi32|msvcrt|iphlpapi|winhttp|gdiplus|comctl32|shell32|ole32|oleaut32|crypt32|bcrypt|ws2_32|shlwapi|version|uxtheme|secur32|userenv)\.dll$'
bad=0
while read -r dll; do
  if ! grep -Eqi "$system" <<<"$dll"; then echo "FAIL: $file imports $dll"; bad=1; fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
[ $bad = 0 ] || exit 1

if [ -n "$header" ]; then
  got=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[[:space:]]*\[/{print $NF;next} t&&NF==0{t=0}' <<<"$dump" | sort)
  # The names as the preprocessor expands the list; the marker is no macro,
  # so it stays in the output around each name.
  want=$(printf '#include "%s"\n#define NOME(nome, parametros) EXPORTACAO_LISTADA(nome)\nCIFRADOR_EXPORTS(NOME)\n' \
           "$header" | "$cc" -E -P -x c - | grep -o 'EXPORTACAO_LISTADA([A-Za-z0-9_]*)' |
           sed 's/^EXPORTACAO_LISTADA(\(.*\))$/\1/' | sort)
  if [ -z "$want" ]; then echo "FAIL: no export list in $header"; exit 1; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: exports of $file differ from the list in $header"
    diff <(echo "$want") <(echo "$got") || true
    exit 1
  fi
fi
echo "OK: $file ($kind)"
