# shellcheck shell=sh
# Sourced by the scripts that run Ansible on fleets simulated on this machine
# (tests/fleet/ansible.sh, bench/fleet.sh).

# isolate_ansible DIR: Ansible's settings for this script's runs alone,
# whatever the environment or a configuration file elsewhere say, with its
# own files under DIR, outside the hosts' folders. Ansible refuses to start
# under LC_ALL=C: it needs a UTF-8 locale.
isolate_ansible() {
  for name in $(env | sed -n 's/^\(ANSIBLE_[A-Za-z0-9_]*\)=.*/\1/p'); do
    unset "$name"
  done
  mkdir -p "$1" && : >"$1/ansible.cfg" || {
    echo "cannot write $1/ansible.cfg" >&2
    exit 1
  }
  export ANSIBLE_CONFIG="$1/ansible.cfg" ANSIBLE_HOME="$1/home" ANSIBLE_LOCAL_TEMP="$1/local" \
    ANSIBLE_REMOTE_TEMP="$1/remote" ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_NOCOLOR=true LC_ALL=C.UTF-8
}

# The head of an inventory whose hosts, in the group fleet, are all this
# machine, on the local connection with the controller's own Python.
local_inventory_head() {
  printf '[all:vars]\nansible_connection=local\nansible_python_interpreter="{{ ansible_playbook_python }}"\n[fleet]\n'
}
