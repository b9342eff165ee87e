#!/bin/sh
# A 32-bit stdcall caller owes its callee only 4-byte stack alignment. Every
# function of the DLL that puts an SSE operand needing 16-byte alignment on
# its own stack must therefore realign the stack itself.
# Usage: stack-align-check.sh <objdump> <dll>
set -eu
objdump=$1
dll=$2
# The disassembly goes to a file first: in a pipe the tool's failure would
# not be seen.
saida=$(mktemp)
trap 'rm -f "$saida"' EXIT
trap 'exit 1' HUP INT TERM
status=0
"$objdump" -d --no-show-raw-insn "$dll" >"$saida" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: $objdump could not disassemble $dll (exit status $status)"
  exit 1
fi
awk -v dll="$dll" '
  /^[0-9a-f]+ <.*>:$/ { fim(); nome = $2; realinha = 0; usa = 0; funcoes++; next }
  /and +\$0xfffffff0,%esp/ { realinha = 1 }
  # Legacy SSE forms with a stack memory operand; the unaligned moves and the
  # scalar loads are the only ones that accept any address.
  /%xmm/ && /\(%e(sp|bp)/ && !/(movups|movdqu|movupd|movss|movsd|movd|movq|movlps|movhps|movlpd|movhpd|lddqu|pinsr|pextr|cvt)/ {
    if (!usa) exemplo = $0
    usa = 1
  }
  function fim() {
    if (usa && !realinha) { print "not realigned: " nome " " exemplo; falhas++ }
  }
  END {
    fim()
    # An empty disassembly would pass without having looked at anything.
    if (!funcoes) { print "FAIL: no function in the disassembly of " dll; exit 1 }
    exit falhas ? 1 : 0
  }
' "$saida"
