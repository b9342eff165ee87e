#!/bin/bash
# Runs one command inside an isolated test host: its own network (loopback
# plus empty bridges with chosen MAC addresses), host name, hosts file,
# background servers and Wine prefix. Nothing on the machine changes. Needs
# root; see README.md beside this file.
set -u
readonly PULAR=77   # exit code when this machine cannot make the host
aqui=$(dirname "$(realpath "$0")")
raiz=$(realpath "$aqui/../..")
# Without address randomization, as cmake/wine-env.sh says why: every Wine
# process of the host is started from here and keeps it.
if [ $((0x$(cat /proc/self/personality) & 0x40000)) = 0 ]; then
  exec setarch "$(uname -m)" --addr-no-randomize bash "$0" "$@"
fi

uso() {
  cat <<'EOF'
usage: hospedeiro.sh [OPTIONS] [--] COMMAND [ARGS...]
       hospedeiro.sh --build DIR --preparar
  --build DIR      build tree: host settings, template prefix, certificates
  --nome NAME      host name, hence the Windows computer name (default PCTESTE)
  --mac MAC        one adapter, eth0 first; repeat for more (default: none)
  --host NAME      one more name for 127.0.0.1; repeatable
  --servidor CMD   background server (bash -c CMD) run before COMMAND; repeatable
  --porta N        wait until TCP port N listens before COMMAND; repeatable
  --wine           give the host its own Wine prefix (WINEPREFIX is set)
  --ca             --wine, and the prefix trusts the test CA
  --tela           a private X display for the host (DISPLAY is set)
  --tls DIR        certificates folder (default BUILD/tls)
  --preparar       only make the template prefix of the build tree (with --ca,
                   also the layer that trusts the test CA)
Exit code: COMMAND's; 77 when not run as root (1 when the environment
  variable CI is set: CI must not pass without the host tests); 2 for a
  usage error.
EOF
}
falha() { echo "hospedeiro: $*" >&2; exit 1; }
ajuda_ruim() { echo "hospedeiro: $* (see --help)" >&2; exit 2; }

ty_wine_vars() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
  # No menu builder: at a session's start it makes a desktop that closes
  # again a moment later, and a program whose first window falls into that
  # close gets no display driver (no window, exit code 0).
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" PATH="/usr/lib/wine:$PATH"
}

# ---------------------------------------------------------------- inside
# Runs as PID 1 of the host's namespaces: whatever is still running when it
# ends dies with it, also when the runner itself is killed.
servidores_pids=(); xvfb=""; prefixo_montado=0

# A server's command without the secrets it is given (the installation
# server's access keys, string key and token).
sem_segredos() {
  sed -E 's/(--conta[ =][^ =]*=)[^ ]*/\1(hidden)/g; s/(--(chave-string|token)[ =])[^ ]*/\1(hidden)/g' <<<"$1"
}

mostrar_servidores() {
  local s
  for s in "${!servidores[@]}"; do
    echo "--- server $s: $(sem_segredos "${servidores[$s]}")" >&2
    if [ -f "$run/servidor-$s.log" ]; then tail -n 40 "$run/servidor-$s.log" >&2
    else echo "(not started)" >&2; fi
  done
}

encerrar() {
  local rc=$? pid vivo
  [ "$wine" = 1 ] && [ -n "${WINEPREFIX:-}" ] && { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
  for pid in "${servidores_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for _ in $(seq 40); do
    vivo=0
    for pid in "${servidores_pids[@]}"; do kill -0 "$pid" 2>/dev/null && vivo=1; done
    [ $vivo = 0 ] && break
    sleep 0.05
  done
  for pid in "${servidores_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ $rc = 0 ] || [ ${#servidores[@]} = 0 ] || mostrar_servidores
  [ "$prefixo_montado" = 1 ] && { umount "$run/prefixo" 2>/dev/null || umount -l "$run/prefixo"; }
  if [ -n "${TY_HOSPEDEIRO_MANTER:-}" ]; then echo "hospedeiro: kept $run" >&2
  else cd / && rm -rf "$run"; fi
  exit $rc
}

dentro() {
  trap encerrar EXIT
  cd "$cwd" || falha "no folder $cwd inside the host"

  ip link set lo up || falha "loopback"
  hostname "$nome" || falha "host name $nome"
  local i=0 m
  for m in "${macs[@]}"; do
    { ip link add "eth$i" type bridge && ip link set "eth$i" address "$m" &&
      ip link set "eth$i" up; } || falha "adapter eth$i $m"
    i=$((i + 1))
  done

  # Every name the host knows resolves to loopback; no name server exists.
  {
    echo "127.0.0.1 localhost $nome"
    local h
    for h in "${hosts[@]}"; do echo "127.0.0.1 $h"; done
  } > "$run/hosts"
  echo "# isolated test host: no name server" > "$run/resolv.conf"
  mount --bind "$run/hosts" /etc/hosts || falha "hosts file"
  mount --bind "$run/resolv.conf" /etc/resolv.conf || falha "resolv.conf"

  export TY_HOSPEDEIRO_DIR=$run/dados TY_TLS_DIR=$tls
  unset DISPLAY
  if [ "$tela" = 1 ]; then
    # Its socket folder and lock are the host's own, so no display of the
    # machine is ever touched.
    mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || falha "X socket folder"
    Xvfb -displayfd 7 -nolock -screen 0 1024x768x24 -nolisten tcp 7>"$run/display" </dev/null >"$run/xvfb.log" 2>&1 &
    xvfb=$!
    while [ ! -s "$run/display" ] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
    [ -s "$run/display" ] || falha "the X display did not start: $(tail -n 20 "$run/xvfb.log")"
    DISPLAY=":$(tr -d '[:space:]' < "$run/display")"
    export DISPLAY
  fi

  if [ "$wine" = 1 ]; then
    # The host's prefix: the build tree's template under a writable layer
    # that dies with the host. Its wineserver starts here, inside.
    # Where the kernel has no overlay file system, a copy (700 MB) does.
    mkdir -p "$run/camada" "$run/trabalho" "$run/prefixo"
    if mount -t overlay overlay -o "lowerdir=${camada_ca:+$camada_ca:}$modelo,upperdir=$run/camada,workdir=$run/trabalho" \
      "$run/prefixo" 2>/dev/null; then
      prefixo_montado=1
    else
      cp -a --reflink=auto "$modelo/." "$run/prefixo/" || falha "could not copy the template prefix"
      camada_ca=""
    fi
    ty_wine_vars "$run/prefixo"
    wineserver -p </dev/null >/dev/null 2>&1 || falha "wineserver"
    # The session (wineboot, services, devices) starts here, not inside the
    # command's first program, and its processes keep no output of ours.
    # Wine's own errors go to the session's file: a failed start shows them.
    local depuracao=$WINEDEBUG
    [ "$depuracao" = -all ] && depuracao=-all,err+all
    if [ "$tela" = 1 ]; then
      # With a display, by the desktop's keeper, which stays to the end.
      local guarda=$build/bin/tools/sessao_hospedeiro.exe
      [ -f "$guarda" ] || falha "no $guarda (build the tree)"
      WINEDEBUG=$depuracao wine64 "$guarda" </dev/null >"$run/sessao" 2>&1 &
      guarda=$!
      while ! grep -q "^pronta" "$run/sessao" 2>/dev/null && kill -0 "$guarda" 2>/dev/null; do sleep 0.1; done
      grep -q "^pronta" "$run/sessao" || falha "the Wine desktop did not start: $(tail -n 20 "$run/sessao")"
    else
      WINEDEBUG=$depuracao wine64 cmd /c exit 0 </dev/null >"$run/sessao" 2>&1 ||
        falha "the Wine session did not start (exit $?): $(tail -n 20 "$run/sessao")"
    fi
  else
    # No prefix asked for: Wine must fail rather than make one in ~/.wine.
    : > "$run/sem-prefixo"
    export WINEPREFIX=$run/sem-prefixo
  fi

  local s
  for s in "${!servidores[@]}"; do
    bash -c "${servidores[$s]}" </dev/null >"$run/servidor-$s.log" 2>&1 &
    servidores_pids+=($!)
  done
  local p pronta pid
  for p in "${portas[@]}"; do
    pronta=0
    for _ in $(seq 200); do
      if [ -n "$(ss -Hltn "sport = :$p")" ]; then pronta=1; break; fi
      for pid in "${servidores_pids[@]}"; do
        kill -0 "$pid" 2>/dev/null || falha "a server ended before port $p listened"
      done
      sleep 0.05
    done
    [ $pronta = 1 ] || falha "nothing listens on port $p after 10 s"
  done

  if [ "$ca" = 1 ] && [ -z "$camada_ca" ]; then
    bash "$raiz/tools/tls/confiar-ca.sh" --servidor-ativo "$WINEPREFIX" "$tls" || falha "trusting the test CA"
  fi

  "$@"
}

if [ "${1:-}" = --dentro ]; then
  run=$2; shift 2; [ "${1:-}" = -- ] && shift
  # The outside's settings, as globals (the exit trap needs them too).
  # shellcheck source=/dev/null
  source "$run/config"
  dentro "$@"
  exit $?
fi

# ---------------------------------------------------------------- outside
build=${TY_BUILD_DIR:-}; nome=PCTESTE; macs=(); hosts=(); servidores=(); portas=()
wine=0; ca=0; tela=0; tls=""; preparar=0
valor() { [ $# -ge 2 ] || ajuda_ruim "$1 needs a value"; }
while [ $# -gt 0 ]; do
  case $1 in
    --build) valor "$@"; build=$2; shift 2 ;;
    --nome) valor "$@"; nome=$2; shift 2 ;;
    --mac) valor "$@"; macs+=("$2"); shift 2 ;;
    --host) valor "$@"; hosts+=("$2"); shift 2 ;;
    --servidor) valor "$@"; servidores+=("$2"); shift 2 ;;
    --porta) valor "$@"; portas+=("$2"); shift 2 ;;
    --tls) valor "$@"; tls=$2; shift 2 ;;
    --wine) wine=1; shift ;;
    --ca) ca=1; wine=1; shift ;;
    --tela) tela=1; shift ;;
    --preparar) preparar=1; shift ;;
    -h|--help) uso; exit 0 ;;
    --) shift; break ;;
    -*) ajuda_ruim "unknown option $1" ;;
    *) break ;;
  esac
done
[ $preparar = 1 ] || [ $# -gt 0 ] || ajuda_ruim "no command"
[[ $nome =~ ^[A-Za-z0-9]([A-Za-z0-9-]{0,62})$ ]] || ajuda_ruim "bad host name '$nome'"
for m in "${macs[@]}"; do
  [[ $m =~ ^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$ ]] || ajuda_ruim "bad MAC address '$m'"
done
for h in "${hosts[@]}"; do
  [[ $h =~ ^[A-Za-z0-9]([A-Za-z0-9.-]*)$ ]] || ajuda_ruim "bad host '$h'"
done
for p in "${portas[@]}"; do
  [[ $p =~ ^[0-9]{1,5}$ ]] && [ "$p" -ge 1 ] && [ "$p" -le 65535 ] || ajuda_ruim "bad port '$p'"
done
if [ $wine = 1 ] || [ $preparar = 1 ]; then
  [ -n "$build" ] || ajuda_ruim "--wine, --ca and --preparar need --build"
fi

if [ "$(id -u)" != 0 ]; then
  case ${CI:-} in
    ""|0|false)
      echo "hospedeiro: skipped: an isolated host needs root (namespaces, bridges, mounts)" >&2
      exit $PULAR ;;
  esac
  # Under CI a skipped host test would leave a green run that did not run it.
  echo "hospedeiro: FAILED: an isolated host needs root (namespaces, bridges, mounts); CI is set, so this test fails instead of being skipped" >&2
  exit 1
fi

# The build settings give the names that the product itself will ask for.
ajuste() {
  [ -n "$build" ] && sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null | head -n 1
}
servidor_t=$(ajuste SERVIDOR_TELLURYVO_U); servidor_t=${servidor_t:-instalacao.telluryvo.example}
servidor_k=$(ajuste SERVIDOR_KOLOGIN_U); servidor_k=${servidor_k:-instalacao.kologin.example}
url_teste=$(ajuste URL_TESTE_INTERNET_U); url_teste=${url_teste:-http://conectividade.example/generate_204}
conectividade=${url_teste#*://}; conectividade=${conectividade%%/*}; conectividade=${conectividade%%:*}
hosts=("$servidor_t" "$servidor_k" "$conectividade" "${hosts[@]}")

if [ -n "$build" ]; then
  build=$(realpath -m "$build")
  base=$build/hospedeiro
else
  base=${TMPDIR:-/tmp}/hospedeiro
fi
tls=$(realpath -m "${tls:-$build/tls}")
modelo=$base/modelo
mkdir -p "$base" || falha "cannot make $base"

# One template prefix per build tree, made once, never run afterwards: the
# hosts lay their own writable layer over it.
preparar_modelo() {
  (
    flock 9
    versao=$(/usr/lib/wine/wine64 --version 2>/dev/null)
    if [ "$(cat "$modelo/.pronto" 2>/dev/null)" != "$versao" ]; then
      rm -rf "$modelo"
      ( ty_wine_vars "$modelo"; unset DISPLAY
        wineboot --init </dev/null >/dev/null 2>&1; wineserver -w ) 9>&-
      [ -f "$modelo/system.reg" ] || exit 1
      echo "$versao" > "$modelo/.pronto"
    fi
  ) 9>"$base/modelo.lock" || falha "could not make the template prefix $modelo"
}
# The test CA's trust as a layer of its own over the template, made once per
# CA; without the overlay file system each host imports the CA itself.
preparar_camada_ca() {
  local d=$base/ca marca
  marca="$(cat "$modelo/.pronto") $(cat "$tls/ca.sha1")"
  (
    flock 9
    [ "$(cat "$d/.pronto" 2>/dev/null)" = "$marca" ] && exit 0
    rm -rf "$d"
    mkdir -p "$d/camada" "$d/trabalho" "$d/prefixo"
    # shellcheck disable=SC2016
    unshare --mount -- bash -c 'mount -t overlay overlay \
        -o "lowerdir=$1,upperdir=$2/camada,workdir=$2/trabalho" "$2/prefixo" 2>/dev/null &&
      bash "$3" "$2/prefixo" "$4"' _ "$modelo" "$d" "$raiz/tools/tls/confiar-ca.sh" "$tls" 9>&- ||
      { rm -rf "$d"; exit 1; }
    rm -rf "$d/trabalho" "$d/prefixo"
    echo "$marca" > "$d/.pronto"
  ) 9>"$base/ca.lock"
}
if [ $ca = 1 ] && [ ! -f "$tls/ca.reg" ]; then
  falha "no test CA in $tls (build the tree, or run tools/tls/gerar-certificados.sh)"
fi
camada_ca=""
if [ $wine = 1 ] || [ $preparar = 1 ]; then
  preparar_modelo
  if [ $ca = 1 ]; then
    preparar_camada_ca && camada_ca=$base/ca/camada
  fi
  [ $preparar = 1 ] && { echo "template prefix $modelo${camada_ca:+, test CA layer $camada_ca}"; exit 0; }
fi

# Hosts that died without cleaning up (killed runner) leave their folder.
for velho in "$base"/run.*; do
  [ -f "$velho/pid" ] || continue
  kill -0 "$(cat "$velho/pid")" 2>/dev/null || rm -rf "$velho"
done
run=$(mktemp -d "$base/run.XXXXXX") || falha "cannot make a host folder in $base"
mkdir -p "$run/dados"
cwd=$PWD
declare -p build nome macs hosts servidores portas wine ca tela tls modelo camada_ca cwd raiz > "$run/config"
# Last, and whole at once: a sweep that read an empty pid file would take
# this live host for a dead one.
echo $$ > "$run/pid.novo" && mv "$run/pid.novo" "$run/pid"

# exec: when the runner is killed (a test time-out), unshare is what dies,
# and the host with everything in it goes at once; its folder is swept later.
exec unshare --mount --net --uts --pid --fork --kill-child --mount-proc -- \
  bash "$aqui/hospedeiro.sh" --dentro "$run" -- "$@"
