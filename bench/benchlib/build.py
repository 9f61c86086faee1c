"""The Release build of bench/run's own, apart from the everyday build."""
import shutil
import subprocess

TARGETS = ("marbek-cli", "orba-sim", "marbek", "marbek_bench", "marbek_gui_bench", "marbek_pty_floor")


def build(root, build_dir):
    """Configures and builds the programs the run needs; output only on failure.

    Warnings do not stop this build: GCC 12 at -O3 warns falsely
    (-Wrestrict inside std::string) where -O2 does not, and the warning
    builds in CI are what keep the code clean."""
    configure = ["cmake", "-S", root, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DMARBEK_BUILD_TESTS=OFF", "-DMARBEK_BUILD_BENCH=ON", "-DMARBEK_WERROR=OFF",
                 "-DMARBEK_SANITIZE=OFF"]
    # The page where emscripten is there to build it (part 7 says when not).
    targets = TARGETS + (("marbek_page",) if shutil.which("emcmake") else ())
    compile_ = ["cmake", "--build", build_dir] + [a for t in targets for a in ("--target", t)]
    for step in (configure, compile_):
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit(f"bench/run: build failed: {' '.join(step)}\n{done.stdout}{done.stderr}")
